#pragma once
// The credential editor's expiration-date and reissue dialogs on a fresh database with the stand-in
// host, answered to a recording editor.
#include "core/AppState.h"
#include "core/Dates.h"
#include "core/Customization.h"
#include "core/Reports.h"
#include "credential/CredentialEditorCallbacks.h"
#include "lifecycle/frmReIssueCredential.h"
#include "lifecycle/frmSetExpirationDate.h"
#include "platform/ui/Ui.h"
#include "support/ComponentHelpers.h"
#include "support/HostFixture.h"

#include <QLocale>
#include <QVector>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace credentialdialogs_test {

using testsupport::processDeferredDeletes;
using testsupport::reportedProcedures;

// An editor that records the answers its dialogs give.
class RecordingEditor : public CredentialEditorCallbacks {
public:
    struct Expiration {
        QString expirationDate;
        int udfIndex = 0;
        QString udfDescription;
        int interval = 0;
        QString offsetOrTime;
        bool operator==(const Expiration& o) const
        {
            return expirationDate == o.expirationDate && udfIndex == o.udfIndex && udfDescription == o.udfDescription &&
                   interval == o.interval && offsetOrTime == o.offsetOrTime;
        }
    };
    RecordingEditor() : window(std::make_unique<QWidget>()) { window->setObjectName(QStringLiteral("RecordingEditor")); }
    QWidget* hwnd() override { return window.get(); }
    void ExpirationDateCallback(const QString& expirationDate, int16_t udfIndex, const QString& udfDescription,
                                int16_t interval, const QString& offsetOrTime) override
    {
        expirations.append({expirationDate, udfIndex, udfDescription, interval, offsetOrTime});
    }
    void UDFMappingCallback(int16_t&, QString&, const QString&) override { ADD_FAILURE() << "not expected"; }
    void Callback_DefineFunction(bool&, bool&) override { ADD_FAILURE() << "not expected"; }
    void TSPrintObjectCallback(int32_t, bool, int, int) override { ADD_FAILURE() << "not expected"; }

    std::unique_ptr<QWidget> window;
    QVector<Expiration> expirations;
};

inline std::ostream& operator<<(std::ostream& os, const RecordingEditor::Expiration& e)
{
    return os << "{\"" << e.expirationDate.toStdString() << "\", " << e.udfIndex << ", \"" << e.udfDescription.toStdString()
              << "\", " << e.interval << ", \"" << e.offsetOrTime.toStdString() << "\"}";
}

class CredentialDialogsTest : public HostFixture {
protected:
    CredentialDialogsTest() { options.demoData = false; }
    void SetUp() override
    {
        HostFixture::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        connectComponent();
        core::SetClockForTests([] { return QDateTime(QDate(2027, 3, 15), QTime(8, 30, 0)); });
    }
    void TearDown() override
    {
        frmSetExpirationDate::Unload();
        frmReIssueCredential::Unload();
        processDeferredDeletes();
        core::SetClockForTests({});
        QLocale::setDefault(QLocale::c());
        HostFixture::TearDown();
    }
    void addShortcut(int index, int interval, const QString& offset, const QString& display)
    {
        hostDb().Execute(QStringLiteral("insert into TSCredentialRelativetimes (\"Index\", Interval, OffsetOrTime, Display)"
                                        " values (?, ?, ?, ?)"),
                         {index, interval, offset, display});
    }
    void setFieldType(int fieldNo, int type, const QString& caption)
    {
        hostDb().Execute(QStringLiteral("delete from UserDefinedFieldSetup where FieldNo = ?"), {fieldNo});
        hostDb().Execute(QStringLiteral("insert into UserDefinedFieldSetup (FieldNo, caption, Type) values (?, ?, ?)"),
                         {fieldNo, caption, type});
    }
    void setMessage(int32_t id, const QString& text)
    {
        hostDb().Execute(QStringLiteral("update ResourceStrings set DefaultValue = ?, Value = NULL where ResourceID = ?"), {text, id});
    }
    RecordingEditor editor;
};

} // namespace credentialdialogs_test
