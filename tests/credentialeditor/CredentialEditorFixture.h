#pragma once
// The credential class and its editor on a fresh database without demo data: operator 1 holds every
// right, credentials are arranged by each test, and the editor answers a recording parent window.
#include "coreservices/CoreServicesFixture.h"

#include "core/AppState.h"
#include "core/Dates.h"
#include "platform/controls/DatePicker.h"
#include "platform/controls/TabControl.h"
#include "credential/frmCredential.h"
#include "host/Operators.h"
#include "host/StandInSupport.h"
#include "support/ComponentHelpers.h"
#include "typelib/Credential.h"

#include <QDateTime>
#include <QLocale>
#include <QWidget>
#include <map>
#include <memory>

namespace credentialeditor_test {

// A window of the component that opens credentials: it records every answer and busy relay.
class RecordingParent : public typelib::CredentialParent {
public:
    struct Answer {
        QString component;
        int32_t id = 0;
        QString operation, data;
        bool operator==(const Answer& o) const
        {
            return component == o.component && id == o.id && operation == o.operation && data == o.data;
        }
        friend void PrintTo(const Answer& a, std::ostream* os)
        {
            *os << "{" << a.component.toStdString() << ", " << a.id << ", " << a.operation.toStdString() << ", \""
                << a.data.toStdString() << "\"}";
        }
    };
    RecordingParent() : window_(std::make_unique<QWidget>()) {}
    void Callback(const QString& component, int32_t id, const QString& operation, const QString& data) override
    {
        answers.append({component, id, operation, data});
    }
    void SetAppBusy(bool busy) override { busyCalls.append(busy); }
    QWidget* hwnd() override { return window_.get(); }

    QVector<Answer> answers;
    QVector<bool> busyCalls;

private:
    std::unique_ptr<QWidget> window_;
};

class CredentialEditorTest : public CoreServicesFixture {
protected:
    CredentialEditorTest() { options.demoData = false; }
    void SetUp() override
    {
        CoreServicesFixture::SetUp();
        if (HasFatalFailure()) return;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The component's clock and the host's, so that activation follows the same day on both sides.
        core::SetClockForTests([] { return QDateTime(QDate(2027, 3, 15), QTime(8, 30, 0)); });
        host::SetSupportClockForTests([] { return QDateTime(QDate(2027, 3, 15), QTime(8, 30, 0)); });
        host::operators::addOperator(hostDb(), 1, QStringLiteral("Administrator"), true, 1);
        host::operators::grantEverything(hostDb(), 1);
    }
    void TearDown() override
    {
        frmCredential::Unload();
        testsupport::processDeferredDeletes();
        core::SetClockForTests({});
        host::SetSupportClockForTests({});
        QLocale::setDefault(QLocale::c());
        CoreServicesFixture::TearDown();
    }

    void setRights(int16_t componentType, host::operators::Rights rights)
    {
        host::operators::setRights(hostDb(), 1, componentType, rights);
    }
    void setSubPermission(int16_t componentType, const QString& key, bool canView)
    {
        host::operators::setSubPermission(hostDb(), 1, componentType, key, canView);
    }

    int32_t addCredential(int32_t owner = 5, const QString& description = QStringLiteral("Visitor card"))
    {
        return addRow({{QStringLiteral("HostUserId"), owner}, {QStringLiteral("HostDescription"), description},
                       {QStringLiteral("IDF"), 2}, {QStringLiteral("HostActivationDate"), QDateTime(QDate(2027, 1, 2), QTime(9, 15))}});
    }

    // A Credential made, given the parent and released, as the component's windows use it.
    template <class F>
    void request(F&& member, RecordingParent& to)
    {
        typelib::Credential credential;
        credential.InitializeObject2(&to);
        member(credential);
    }

    int locksOn(int32_t rowId)
    {
        int n = 0;
        for (const auto& lock : host->locks())
            if (lock.componentId == hostapi::HostComponentType::Credential && lock.rowId == rowId) ++n;
        return n;
    }
    frmCredential* editor() const { return frmCredential::loaded(); }
    bool editorShown() const { return editor() && editor()->isVisible(); }

    RecordingParent parentWindow;
};

} // namespace credentialeditor_test
