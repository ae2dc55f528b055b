// Loading a credential: its row into the record as read, its functions into the editor's collection
// with a copy as loaded, and the function summaries drawn from them.
#include "credential/frmCredential.h"

#include "core/AppState.h"
#include "core/Dates.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "credentialops/CredentialFunctionCopies.h"
#include "hostapi/KeypadCodeConverter.h"
#include "hostapi/OutsideObjects.h"
#include "lifecycle/mV25Support.h"
#include "platform/controls/FlexGrid.h"
#include "platform/ui/Ui.h"

#include <QGroupBox>
#include <QPushButton>

using credential::FitText;
using credential::ToBoolean;
using credential::ToByte;
using credential::ToFlag;
using credential::ToInteger;
using credential::ToLong;
using credential::ToText;

namespace {

// A date column: Null gives the present moment.
QDateTime dateOrNow(const QVariant& v) { return v.isNull() ? core::Now() : v.toDateTime(); }

} // namespace

// Loads the row, then the functions, then the copy of those functions, and the copy has to come
// last because it is taken from what the second stage read. When a credential that is not a
// template is being added, CredentialId names the template it is made from, so both the settings
// and the functions come from that template.
void frmCredential::LoadCredential(int32_t CredentialId, int32_t HostUserId)
{
    frmCredentialState& s = state();
    core::ErrorFrame frame(QStringLiteral("frmCredential.LoadCredential"));
    frame.run([&](core::Step& step) {
        step(1);
        // Each opening starts from a blank record, so nothing of an earlier opening is shown or saved.
        credential::LoadedCredential() = credential::CredentialPair();
        auto& loaded = credential::LoadedCredential();
        // The loader fills Record and Host in place through references into the blank pair. A
        // false result does not end the load: the functions are still read and copied. This method
        // sets recordRefused but never clears it, so a later stage that succeeds cannot hide an
        // earlier refusal.
        if (!LoadUserSpecificCredentialInfo(CredentialId, HostUserId, loaded.Record, loaded.Host, false))
            s.recordRefused = true;
        step(2);
        // A function left out would be deleted from the credential and its controllers by the next OK.
        if (!LoadFunctionSpecificCredentialInfo(CredentialId)) s.recordRefused = true;
        step(3);
        // Both pointers are dereferenced by the copy below, so each must hold a collection even if
        // the function load stopped before creating one.
        if (!s.m_CredentialFunctions) s.m_CredentialFunctions = std::make_shared<hostapi::CredentialFunctionCollection>();
        if (!s.m_LoadedCredentialFunctions)
            s.m_LoadedCredentialFunctions = std::make_shared<hostapi::CredentialFunctionCollection>();
        // The first argument receives the copy. The function load leaves that collection empty, so
        // this is the step that records the functions as they stood before any edit.
        mPublic::CopyCredentialFunctionCollection(*s.m_LoadedCredentialFunctions, *s.m_CredentialFunctions);
    });
}

// Copies one row into the two records and returns false when there is no row, leaving both
// untouched. With GovernedOnly set, the fields guarded by own keep what the caller's records
// already hold, so a row can be laid over a credential without replacing its codes, card data,
// description or link.
bool frmCredential::LoadUserSpecificCredentialInfo(int32_t CredentialId, int32_t HostUserId,
                                                   credential::CredentialRecord& Record,
                                                   credential::CredentialHostRecord& HostRecord, bool GovernedOnly)
{
    const frmCredentialState& s = state();
    core::ErrorFrame frame(QStringLiteral("frmCredential.LoadUserSpecificCredentialInfo"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        // Only a new template starts from the default row. A new credential that is not a template
        // falls to the second procedure with its template's id, and an existing credential or
        // template with its own id.
        adodb::Recordset rs = s.AddNew && s.IsTemplate
                                  ? core::DB().ExecuteProcedure(QStringLiteral("sp_FetchDefaultCredential"))
                                  : core::DB().ExecuteProcedure(QStringLiteral("sp_FetchCredential"), {CredentialId});
        step(2);
        if (rs.EOF_()) {
            ui::MsgBox(QStringLiteral("Error loading non-panel specific Credential information"), ui::vbExclamation,
                       QStringLiteral("Error Loading Credential"));
            rs.Close();
            return false;
        }
        step(3);
        // Each call reads the current row by column name, so the recordset has to stay open until
        // the last field is taken.
        auto col = [&](const char* name) { return rs.Fields(QString::fromLatin1(name)); };
        const bool own = !GovernedOnly;
        // This is asked of the row, not of the editor state, because the two differ when a
        // credential is made from a template: the editor holds a credential while the row is a
        // template's.
        const bool rowIsTemplate = ToBoolean(col("IsTemplate"));
        if (own) HostRecord.HostDescription = ToText(col("HostDescription"));
        // A new credential takes the user passed in, even when GovernedOnly is set, since the row
        // it is read from belongs to a template or to the defaults. An existing one takes the
        // row's user, and only on a full load.
        if (s.AddNew) HostRecord.HostUserId = HostUserId;
        else if (own) HostRecord.HostUserId = ToLong(col("HostUserId"));
        if (own) {
            Record.KPCodeLength = ToByte(col("KPCodeLength"));
            Record.DuressDigit = ToByte(col("DuressDigit"));
            // Codes are taken only from a row that is not a template. A template's row gives blank
            // codes fitted to the same widths, so a credential made from it starts without a
            // keypad code. The stored keypad code is trimmed and converted before it is fitted.
            if (!rowIsTemplate) {
                auto converter = hostapi::CreateObject<hostapi::KeypadCodeConverter>();
                Record.KPCode = FitText(converter->FromStored(ToText(col("KPCode")).trimmed()), credential::KPCodeWidth);
                Record.VorkaCode = FitText(ToText(col("VorkaCode")), credential::VorkaCodeWidth);
            } else {
                Record.KPCode = FitText(QString(), credential::KPCodeWidth);
                Record.VorkaCode = FitText(QString(), credential::VorkaCodeWidth);
            }
        }
        Record.LimitingRule = ToByte(col("LimitingRule"));
        // LimitingRule must already be read, because the correction below tests it. Under rule 3 a
        // stored 4 becomes 3, while a stored 0 or 1 is kept, so the count never drops from 1 to 0.
        // Under another rule the stored count is used unchanged.
        Record.Count = ToByte(col("count"));
        // Absentee Limiting stores the shown count plus one.
        if (Record.Count > 1 && Record.LimitingRule == 3) Record.Count = uint8_t(Record.Count - 1);
        Record.fGlobalize = ToFlag(col("fGlobalize"));
        if (own) {
            Record.IDF = ToByte(col("IDF"));
            Record.fCardField = ToFlag(col("fCardField"));
        }
        Record.fDeactivated = ToFlag(col("fDeactivated"));
        Record.fAutoDelete = ToFlag(col("fAutoDelete"));
        Record.fAlertUser = ToFlag(col("fAlertUser"));
        Record.fTagUser = ToFlag(col("fTagUser"));
        Record.TwoPersonRule = ToByte(col("TwoPersonRule"));
        Record.fSNUXEnabled = ToFlag(col("fSNUXEnabled"));
        Record.fScrambleNormal = ToFlag(col("fScrambleNormal"));
        Record.fPBExecutiveOverride = ToFlag(col("fPBExecutiveOverride"));
        Record.fOwner = ToFlag(col("fOwner"));
        Record.fDormant = ToFlag(col("fDormant"));
        Record.SecurityLevel = ToByte(col("SecurityLevel"));
        Record.PBZone = ToByte(col("PBZone"));
        HostRecord.HostCardType = ToInteger(col("HostCardType"));
        if (own) {
            HostRecord.HostCardStamp = ToText(col("HostCardStamp"));
            HostRecord.HostCardData = ToText(col("HostCardData"));
        }
        HostRecord.HostBadgeTemplate = ToLong(col("HostBadgeTemplate"));
        HostRecord.HostActivationInterval = ToInteger(col("HostActivationInterval"));
        HostRecord.HostActivationOffset = ToText(col("HostActivationOffset"));
        HostRecord.HostExpirationInterval = ToInteger(col("HostExpirationInterval"));
        HostRecord.HostExpirationOffset = ToText(col("HostExpirationOffset"));
        HostRecord.HostActivationDate = dateOrNow(col("HostActivationDate"));
        const QVariant expiration = col("HostExpirationDate");
        // The stored date counts only when expiration is in use and the column is not null.
        // Otherwise the present moment is put in, so the record holds a usable date and an old
        // date behind a switched-off expiration is not carried over.
        HostRecord.HostExpirationDate =
            ToBoolean(col("HostExpirationUsed")) && !expiration.isNull() ? expiration.toDateTime() : core::Now();
        HostRecord.HostExpirationUDF = ToInteger(col("HostExpirationUDF"));
        HostRecord.HostExpirationUsed = ToBoolean(col("HostExpirationUsed"));
        HostRecord.HostExpirationFunction = ToInteger(col("HostExpirationFunction"));
        HostRecord.HostExpirationGAZ = ToLong(col("HostExpirationGAZ"));
        HostRecord.HostExpirationTaskCompleted = ToBoolean(col("HostExpirationTaskCompleted"));
        if (own) HostRecord.HostIsActivated = ToBoolean(col("HostIsActivated"));
        HostRecord.HostIssueNumber = ToInteger(col("HostIssueNumber"));
        if (own) HostRecord.HostStatusComment = ToText(col("HostStatusComment"));
        // Read ahead of the link fields, which are derived from it when a credential is being
        // added.
        HostRecord.LinkNew = ToBoolean(col("LinkNew"));
        if (own) {
            if (s.AddNew) {
                // A credential made from a template that links its new credentials is linked to it.
                HostRecord.IsLinked = HostRecord.LinkNew;
                // CredentialId is the source template here. Made from template 57 with LinkNew
                // set, the new credential gets IsLinked true and LinkedTemplateId 57; with LinkNew
                // clear it gets false and 0.
                HostRecord.LinkedTemplateId = HostRecord.LinkNew ? CredentialId : 0;
            } else {
                HostRecord.IsLinked = ToBoolean(col("IsLinked"));
                HostRecord.LinkedTemplateId = ToLong(col("LinkedTemplateId"));
            }
        }
        HostRecord.PrintControlEnable = ToBoolean(col("PrintControlEnable"));
        if (own) {
            HostRecord.PrintControlCount = ToInteger(col("PrintControlCount"));
            HostRecord.PrintControlAttempts = ToInteger(col("PrintControlAttempts"));
            HostRecord.PrintControlMax = ToInteger(col("PrintControlMax"));
        }
        HostRecord.PrintControlConfirmation = ToBoolean(col("PrintControlConfirmation"));
        HostRecord.IssueControlEnable = ToBoolean(col("IssueControlEnable"));
        if (own) {
            HostRecord.IssueControlCount = ToInteger(col("IssueControlCount"));
            HostRecord.IssueControlMax = ToInteger(col("IssueControlMax"));
        }
        step(4);
        rs.Close();
        return true;
    });
}

// Empties the collection in place, so holders of the same shared pointer see it empty and do not
// keep an old object.
void frmCredential::ClearCollection(hostapi::CredentialFunctionCollection& Collection) { Collection.Clear(); }

// Rebuilds the working collection from the stored functions of one credential or template. A false
// result makes LoadCredential refuse the record.
bool frmCredential::LoadFunctionSpecificCredentialInfo(int32_t CredentialId)
{
    frmCredentialState& s = state();
    core::ErrorFrame frame(QStringLiteral("frmCredential.LoadFunctionSpecificCredentialInfo"));
    return frame.run([&](core::Step& step) {
        step(1);
        if (!s.m_CredentialFunctions) s.m_CredentialFunctions = std::make_shared<hostapi::CredentialFunctionCollection>();
        if (!s.m_LoadedCredentialFunctions)
            s.m_LoadedCredentialFunctions = std::make_shared<hostapi::CredentialFunctionCollection>();
        // Clearing both first means a repeated load replaces the functions and does not append to
        // them. The as-loaded collection stays empty after this method; LoadCredential fills it.
        ClearCollection(*s.m_CredentialFunctions);
        ClearCollection(*s.m_LoadedCredentialFunctions);
        step(2);
        auto rs = core::DB().Execute(
            QStringLiteral("select CredentialFunctionId from UserCredentialFunctions where CredentialId = ?"
                           " order by CredentialFunctionId"),
            {CredentialId});
        step(3);
        for (; !rs.EOF_(); rs.MoveNext()) {
            auto function = hostapi::CreateObject<hostapi::CredentialFunction>();
            // The key is the count before the function is added, so the first gets "0" and the
            // third "2". Keys stay distinct because nothing is removed during the loop.
            const QString key = QString::number(s.m_CredentialFunctions->Count());
            function->Load(rs.Fields(QStringLiteral("CredentialFunctionId")).toInt(), key, true);
            // Set after Load, so the id asked for stands over whatever Load put there.
            function->CredentialId = CredentialId;
            s.m_CredentialFunctions->Add(function, function->Key);
        }
        step(4);
        rs.Close();
    });
}

// Prepares both grids before the summaries are drawn, since drawing them also sets the function
// buttons from the grids' row counts.
void frmCredential::InitFunctionTabv25()
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.InitFunctionTabv25"));
    frame.run([&](core::Step& step) {
        step(1);
        mV25Support::InitAccessSummaryGridHeader(*grdAccess);
        mV25Support::InitControlSummaryGridHeader(*grdControl);
        step(2);
        fraFunctions->setEnabled(true);
        step(3);
        DisplayFunctionSummaries();
    });
}

// Redraws both grids from the working collection, so it can be called again after the functions
// change. Without a collection the grids are left without functions.
void frmCredential::DisplayFunctionSummaries()
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.DisplayFunctionSummaries"));
    frame.run([&](core::Step& step) {
        step(1);
        grdAccess->setUpdatesEnabled(false);
        // Restores painting however the block is left; without it, an error partway would leave
        // the access grid frozen.
        core::OnExit redraw([this] { grdAccess->setUpdatesEnabled(true); });
        mV25Support::RemoveAllFunctionsFromGrid(*grdAccess);
        mV25Support::RemoveAllFunctionsFromGrid(*grdControl);
        step(2);
        const auto& functions = state().m_CredentialFunctions;
        if (functions) {
            auto support = core::FunctionSupportObject();
            for (const auto& function : functions->functions()) {
                // A function marked deleted stays in the collection until the save removes its
                // rows, so it has to be skipped here to vanish from view.
                if (function->IsDeleted()) continue;
                // Index 32 is sent to the access grid by its number, and door group functions by
                // asking the support object. The rest go to the control grid.
                const bool access = function->FunctionIndex == 32 || support->IsDoorGroupFunction(function->FunctionIndex);
                mV25Support::AddFunctionSummaryToGrid(*function, access ? *grdAccess : *grdControl);
            }
        }
        step(3);
        grdControl->update();
        // Comes after the rows are in place, because the buttons depend on how many there are.
        EnableFunctionButtons();
    });
}

void frmCredential::EnableFunctionButtons()
{
    // Rows are counted over both grids together: a total of 2 leaves the buttons disabled, and 3
    // enables them, whichever grid holds the extra row.
    const bool any = grdControl->Rows() + grdAccess->Rows() > 2;
    cmdFunction[1]->setEnabled(any);
    cmdFunction[2]->setEnabled(any);
    // Called last so that the enabling above cannot override what a linked template keeps
    // disabled.
    KeepLinkedTemplateFieldsDisabled();
}
