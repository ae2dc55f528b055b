#pragma once
// Badge printing on a fresh database with the stand-in host: the shared connection live, operator 3
// with only the rights a test gives, a recording credential editor and, where the engine's report is
// the subject, a scripted engine in place of the stand-in one.
#include "support/ComponentHelpers.h"
#include "support/HostFixture.h"

#include "core/AppState.h"
#include "core/Reports.h"
#include "support/RecordingEditor.h"
#include "host/Operators.h"
#include "host/PrintEngine.h"
#include "hostapi/OutsideObjects.h"
#include "hostapi/PrintEngine.h"
#include "lifecycle/frmBadgePrintConfirmation.h"
#include "platform/controls/ListView.h"
#include "platform/window/Window.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <optional>

// What the scripted engine was asked to do.
struct ScriptedEngineCalls {
    int created = 0;
    QVector<QVector<int32_t>> lists;
    QVector<int16_t> previews;
    QVector<int32_t> singleIds, singleTemplates;
};

// An engine whose report the test chooses: `reply` gets the ids it was given and answers its report.
class ScriptedEngine : public hostapi::cPrint {
public:
    using Calls = ScriptedEngineCalls;
    static inline Calls calls;
    static inline std::function<QString(const QVector<int32_t>&)> reply;

    void setNTConnection(hostapi::NTConnectionPtr) override {}
    void setDBConnection(adodb::ConnectionPtr) override {}
    void setParent(hostapi::PrintEngineParent* parent) override { parent_ = parent; }
    void PrintBadges(QVector<int32_t>& Ids, int16_t Preview) override
    {
        calls.lists.append(Ids);
        calls.previews.append(Preview);
        parent_->InkoraCallback(reply ? reply(Ids) : QString());
    }
    void PrintSingleBadge(int32_t& CredentialId, int32_t&, int16_t Preview, QString&, QString&, bool&, QString&, int32_t&,
                          int32_t& BadgeTemplateId, QString&, QString&, QString&, int16_t&, int16_t&) override
    {
        calls.singleIds.append(CredentialId);
        calls.singleTemplates.append(BadgeTemplateId);
        calls.previews.append(Preview);
        parent_->InkoraCallback(reply ? reply({CredentialId}) : QString());
    }

private:
    hostapi::PrintEngineParent* parent_ = nullptr;
};

// What the result window showed, read while it was up.
struct ResultWindow {
    bool shown = false;
    int timesShown = 0;
    bool checkboxes = false;
    bool confirmLabelVisible = false;
    QStringList rowTexts;
    QVector<bool> checkable;
    bool appBusy = false;
    QWidget* owner = nullptr;
};

class BadgePrintingTest : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        if (HasFatalFailure()) return;
        connectComponent();
        host::operators::addOperator(hostDb(), 3, QStringLiteral("Clerk"), false, 3);
        host->settings().operatorId = 3;
        ScriptedEngine::calls = ScriptedEngineCalls{};
        ScriptedEngine::reply = {};
        boxes.onModal = [this](QDialog* dialog) { return onModal(dialog); };
    }
    void TearDown() override
    {
        frmBadgePrintConfirmation::Unload();
        testsupport::processDeferredDeletes();
        useStandInEngine();
        HostFixture::TearDown();
    }

    static void useScriptedEngine()
    {
        hostapi::RegisterClass<hostapi::cPrint>([] {
            ++ScriptedEngine::calls.created;
            return std::make_shared<ScriptedEngine>();
        });
    }
    static void useStandInEngine()
    {
        hostapi::RegisterClass<hostapi::cPrint>([] { return std::make_shared<host::StandInPrintEngine>(); });
    }
    // The engine prints every badge it is given.
    static QString printsAll(const QVector<int32_t>& ids)
    {
        QStringList parts;
        for (int32_t id : ids) parts << QString::number(id);
        return parts.join(QLatin1Char(','));
    }

    void overrideRight(bool granted)
    {
        host::operators::setSubPermission(hostDb(), 3, 89, QStringLiteral("BadgesOverridePrintControl"), granted);
    }

    struct Row {
        int32_t owner = -1;
        bool enabled = false;
        int count = 0, attempts = 0, max = 0;
        bool confirm = false;
        bool isTemplate = false;
        int badgeTemplate = 1;
        QString description = QStringLiteral("Test badge");
    };
    int32_t addCredential(const Row& r)
    {
        return hostDb()
            .ExecuteScalar(QStringLiteral("insert into UserCredentials (HostUserId, IDF, HostDescription, PrintControlEnable,"
                                          " PrintControlCount, PrintControlAttempts, PrintControlMax, PrintControlConfirmation,"
                                          " IsTemplate, HostBadgeTemplate, HostCardStamp) values (?, 2, ?, ?, ?, ?, ?, ?, ?, ?, 'T1')"
                                          " returning CredentialId"),
                           {r.owner, r.description, r.enabled ? 1 : 0, r.count, r.attempts, r.max, r.confirm ? 1 : 0,
                            r.isTemplate ? 1 : 0, r.badgeTemplate})
            .toInt();
    }
    std::pair<int, int> counters(int32_t id)
    {
        auto rs = hostDb().Execute(QStringLiteral("select PrintControlCount, PrintControlAttempts from UserCredentials"
                                                  " where CredentialId = ?"),
                                   {id});
        return {rs.Fields(0).toInt(), rs.Fields(1).toInt()};
    }
    // The badge events of the audit log, as (id, code).
    QVector<std::pair<int32_t, int32_t>> badgeEvents()
    {
        QVector<std::pair<int32_t, int32_t>> events;
        for (const auto& e : host->auditEvents())
            if (e.objectType == QLatin1String("Badge") && e.action == QLatin1String("Print"))
                events.append({e.objectId, e.eventCode});
        return events;
    }

    // A single badge from the recording editor with the row's values.
    void printSingle(int32_t id, const Row& r, bool preview, int32_t badgeTemplate = 1)
    {
        CredentialEditorCallbacks* parentEditor = &editor;
        frmBadgePrintConfirmation::instance().PrintSingleBadgeEx(
            parentEditor, r.enabled, int16_t(r.count), int16_t(r.attempts), int16_t(r.max), r.confirm, id, r.owner,
            QStringLiteral("2024-01-02"), QString(), false, r.description, 0, badgeTemplate, QStringLiteral("T1"),
            QString(), QString(), preview, 0, int16_t(r.count));
    }

    // The operator's part in the result window: ticks rows (by position, from 1), then closes it.
    std::function<void(frmBadgePrintConfirmation&)> operatorActs;
    // Statuses of the run's entries when the window had closed (before it unloads).
    QVector<typelib::TSPrintStatus> finalStatuses;
    ResultWindow result;
    std::function<int(QDialog*)> otherModal;   // the engine's printer and preview dialogs

    int onModal(QDialog* dialog)
    {
        auto* form = qobject_cast<frmBadgePrintConfirmation*>(dialog);
        if (!form) return otherModal ? otherModal(dialog) : int(QDialog::Rejected);
        result.shown = true;
        ++result.timesShown;
        result.checkboxes = form->lvwPrintStatus->Checkboxes();
        result.confirmLabelVisible = !form->lblConfirm->isHidden();
        result.appBusy = core::AppBusy;
        result.owner = platform::window::ownerOf(form);
        result.rowTexts.clear();
        result.checkable.clear();
        auto& rows = form->lvwPrintStatus->ListItems();
        for (int i = 1; i <= rows.Count(); ++i) {
            result.rowTexts << rows.Item(i).Text();
            result.checkable << rows.Item(i).Checkable();
        }
        if (operatorActs) operatorActs(*form);
        else form->OKButton->click();
        finalStatuses.clear();
        for (const auto& e : form->PrintJobEntries()) finalStatuses.append(e->PrintStatus());
        return QDialog::Accepted;
    }

    RecordingEditor editor;
};
