// The save of one OK: the record built from the controls (the mirror of the fill), the credential's or
// template's row created and written in one database transaction, and what follows the commit (the
// audit event, the outside credential service, the schedule refresh).
#include "credential/frmCredential.h"

#include "core/AppState.h"
#include "core/Dates.h"
#include "core/DbTransaction.h"
#include "core/ErrorFrame.h"
#include "credential/CredentialStoreStep.h"
#include "core/FormUtils.h"
#include "core/HostAccess.h"
#include "core/NameLookups.h"
#include "core/Preferences.h"
#include "core/Reports.h"
#include "credentialops/IDFStrings.h"
#include "hostapi/KeypadCodeConverter.h"
#include "hostapi/OutsideObjects.h"
#include "lifecycle/frmConcatenateUDFs.h"
#include "person/UdfValues.h"
#include "platform/controls/ComboBox.h"
#include "platform/controls/DatePicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <cmath>

using platform::ComError;

namespace {

using credential::StoreFailure;
using credential::storeStep;

// Being noreturn, it lets wholeNumber and readDate go on after their check with a value known to
// be good.
[[noreturn]] void typeMismatch()
{
    throw ComError(platform::errnum::TypeMismatch, QStringLiteral("Type mismatch"), QStringLiteral("Tessivar"));
}
// Raised by toByte and toInteger in place of a silent wrap: without it 256 would be stored in a
// byte as 0.
[[noreturn]] void overflow() { throw ComError(6, QStringLiteral("Overflow"), QStringLiteral("Tessivar")); }

// A whole text that must be a number, rounded to a whole number.
double wholeNumber(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // An empty text is no number either and ends here, so a box read through this function must be
    // filled. Boxes read with core::LeadingNumber do not pass this test.
    if (!ok) typeMismatch();
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return std::nearbyint(v);
}
uint8_t toByte(double v)
{
    // Rounding comes before the range check, so 255.4 is accepted as 255 while 255.5 rounds to 256
    // and overflows.
    v = std::nearbyint(v);
    if (v < 0 || v > 255) overflow();
    return uint8_t(v);
}
int16_t toInteger(double v)
{
    v = std::nearbyint(v);
    // The range is that of a signed 16-bit number, checked after rounding: 32767.4 is kept as
    // 32767, and 32768 overflows.
    if (v < -32768 || v > 32767) overflow();
    return int16_t(v);
}

// Stored dates carry minutes: the seconds are cut off.
QDateTime toMinutes(const QDateTime& moment)
{
    return QDateTime(moment.date(), QTime(moment.time().hour(), moment.time().minute()));
}

QDateTime readDate(const QString& text)
{
    // The text must match the configured date format, the same one StoreUserSpecificCredentialInfo
    // uses to write dates to the log. A text that does not fit it raises the type mismatch.
    const QDateTime d = core::dateTimeOf(text, core::ToQtDateTimeFormat(mPublic::GetDateFormat(true)));
    if (!d.isValid()) typeMismatch();
    return d;
}

// Turns a group of radio buttons into the index that is stored, so the order of the buttons in the
// array is part of the stored meaning. With none checked the result is 0, the same as for the
// first option.
template <std::size_t N>
int16_t chosenOption(const std::array<QRadioButton*, N>& options)
{
    for (std::size_t i = 0; i < N; ++i)
        if (options[i]->isChecked()) return int16_t(i);
    return 0;
}

int flag(const QCheckBox* box) { return box->isChecked() ? 1 : 0; }

// An index below 0 means that nothing is chosen. The caller then supplies the value to store, such
// as 0 for the badge template or -1 for cmbExpireGAZ.
QVariant selectedData(const QComboBox* combo, const QVariant& none)
{
    return combo->currentIndex() < 0 ? none : combo->currentData();
}

QString word(bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); }
QString number(qint64 v) { return QString::number(v); }

// The numbers are the positions of the optLimit buttons, as chosenOption returns them. A value
// outside 0 to 3 is logged as its number.
QString ruleWord(int rule)
{
    switch (rule) {
    case 0: return QStringLiteral("None");
    case 1: return QStringLiteral("Day");
    case 2: return QStringLiteral("Use");
    case 3: return QStringLiteral("Absentee");
    default: return QString::number(rule);
    }
}

// The count as the editor shows it: an Absentee count is stored one higher.
int shownCount(const credential::CredentialRecord& r)
{
    // Takes back the step SetObjectData adds for rule 3: a typed 10 is stored as 11 and shown as
    // 10, and a stored 255 is shown as 254. A 0 stays 0, and counts of other rules pass unchanged.
    return r.LimitingRule == 3 && r.Count > 0 && r.Count < 255 ? r.Count - 1 : (r.LimitingRule == 3 && r.Count == 255 ? 254 : r.Count);
}

// Compares the day and ignores the time, so a moment earlier today counts too. An invalid date
// gives false.
bool fallsToday(const QDateTime& d) { return d.isValid() && d.date() == core::Now().date(); }

} // namespace

// Lays the controls over a fresh copy of the loaded record. The work itself ends in true, so a
// false result means that a step failed, for instance on an empty number box, and SaveCredential
// then stops before it opens a transaction.
bool frmCredential::SetObjectData(int16_t IDF)
{
    frmCredentialState& s = state();
    auto& rec = credential::EditedCredential().Record;
    auto& host = credential::EditedCredential().Host;
    core::ErrorFrame frame(QStringLiteral("frmCredential.SetObjectData"));
    return frame.run(false, [&](core::Step& step) {
        // What no control shows keeps its value as loaded.
        credential::EditedCredential() = credential::LoadedCredential();
        step(1);
        rec.CredentialId = s.CredentialId;
        step(2);
        rec.IDF = toByte(IDF);
        step(3);
        // The text is trimmed first, so that blanks at its ends do not use up the width allowed by
        // FitText.
        rec.VorkaCode = credential::FitText(txtCard[2]->text().trimmed(), credential::VorkaCodeWidth);
        step(4);
        rec.KPCodeLength = toByte(wholeNumber(txtCode[0]->text()));
        step(5);
        rec.KPCode = credential::FitText(txtCode[1]->text().trimmed(), credential::KPCodeWidth);
        step(6);
        rec.DuressDigit = toByte(wholeNumber(txtCode[2]->text()));
        step(7);
        host.HostBadgeTemplate = selectedData(cmbBadgeTemplate[0], 0).toInt();
        step(8);
        // With no threat level to choose the record keeps its level as loaded.
        if (cmbThreatLevel->currentIndex() >= 0) rec.SecurityLevel = toByte(cmbThreatLevel->currentData().toInt());
        step(9);
        // The overlay's own state, not whether it is on screen: it is off screen whenever another tab
        // than General is in front, and a template saved from there keeps its relative activation.
        if (!txtDateOverlay->isHidden()) {
            // A relative activation is stored as the present moment plus its interval and offset.
            // A fixed date clears interval and offset, since the copied record may still hold
            // those of an earlier relative setting.
            host.HostActivationDate = toMinutes(core::Now());
            host.HostActivationInterval = s.m_ActivationInterval;
            host.HostActivationOffset = s.m_ActivationOffset;
        } else {
            host.HostActivationDate = toMinutes(DTPicker1[1]->dateTime());
            host.HostActivationInterval = 0;
            host.HostActivationOffset.clear();
        }
        step(10);
        host.HostExpirationUsed = chkExpires->isChecked();
        step(11);
        host.HostExpirationUDF = s.m_ExpirationUDFIndex;
        step(12);
        // The three sources are tried in order: a user field, then an interval, then the typed
        // date. The text box is read in the last case alone, so in the first two it may hold
        // something that is not a date.
        if (s.m_ExpirationUDFIndex != 0) {
            const mPublic::UdfDate date = mPublic::FetchUDFDate(s.HostUserId, s.m_ExpirationUDFIndex);
            // A user whose field holds no valid date gets the agreed NoUdfDate value, so the
            // record does not carry an invalid date.
            host.HostExpirationDate = date.value.isValid() ? date.value : mPublic::NoUdfDate();
            host.HostExpirationInterval = 0;
            host.HostExpirationOffset.clear();
        } else if (s.m_ExpirationInterval > 0) {
            host.HostExpirationDate = toMinutes(core::Now());
            host.HostExpirationInterval = s.m_ExpirationInterval;
            host.HostExpirationOffset = s.m_ExpirationOffset;
        } else {
            host.HostExpirationDate = toMinutes(readDate(txtExpirationDateOrUDF->text()));
            host.HostExpirationInterval = 0;
            host.HostExpirationOffset.clear();
        }
        step(13);
        host.HostExpirationFunction = chosenOption(optExpireFunction);
        step(14);
        host.HostExpirationGAZ = selectedData(cmbExpireGAZ, -1).toInt();
        step(15);
        host.HostCardType = toInteger(selectedData(cmbCardType, 0).toDouble());
        step(16);
        host.HostCardStamp = txtCard[0]->text().trimmed();
        step(17);
        host.HostCardData = txtCard[1]->text().trimmed();
        step(18);
        host.HostUserId = credential::LoadedCredential().Host.HostUserId;
        step(19);
        host.HostDescription = txtCredentialDescription->text();
        step(20);
        rec.fTagUser = flag(chkTagAlert[0]);
        step(21);
        rec.fAlertUser = flag(chkTagAlert[1]);
        step(22);
        rec.fGlobalize = flag(chkApplyGlobally);
        step(23);
        rec.fDeactivated = flag(chkDisableCredential);
        // A template skips this call. For a credential it has to follow the steps that set the
        // dates, the expiration function and the deactivated flag, because it works from all of
        // them.
        if (!s.IsTemplate) {
            // The record keeps the flag as an int while the call takes a bool, so a local stands
            // in and its value after the call is written back.
            bool deactivated = rec.fDeactivated != 0;
            core::CredentialSupportObject()->ApplyActivationAndExpiration(
                host.HostUserId, host.HostExpirationUsed, host.HostExpirationDate, host.HostExpirationFunction,
                host.HostExpirationTaskCompleted, host.HostActivationDate, deactivated, host.HostIsActivated);
            rec.fDeactivated = deactivated ? 1 : 0;
        }
        step(24);
        rec.TwoPersonRule = uint8_t(chosenOption(opt2Person));
        step(25);
        rec.fPBExecutiveOverride = flag(chkExecOverride);
        step(26);
        rec.fSNUXEnabled = flag(chkSNUX[0]);
        step(27);
        rec.fScrambleNormal = flag(chkSNUX[1]);
        step(28);
        rec.LimitingRule = uint8_t(chosenOption(optLimit));
        step(29);
        rec.Count = toByte(core::LeadingNumber(txtCount->text()));
        // Relies on LimitingRule having been set in the step before. With rule 3 a typed 254
        // becomes 255; a 255 is left alone, since one more would wrap to 0.
        if (rec.LimitingRule == 3 && rec.Count < 255) ++rec.Count;
        step(30);
        // The cut at 50 matches the size given to the HostStatusComment parameter when the row is
        // written.
        host.HostStatusComment = cmbStatusComment->currentText().left(50);
        step(31);
        rec.fAutoDelete = flag(chkDeleteOnLimit);
        step(32);
        host.IsLinked = chkLinkTo->isChecked();
        step(33);
        // With nothing chosen this gives 0, which stays for an unlinked credential. The test below
        // puts the loaded id back for a linked one.
        host.LinkedTemplateId = selectedData(cmbLinkedTemplate, 0).toInt();
        // A credential linked to a template the list does not offer keeps its link.
        if (host.IsLinked && cmbLinkedTemplate->currentIndex() < 0)
            host.LinkedTemplateId = credential::LoadedCredential().Host.LinkedTemplateId;
        step(34);
        host.LinkNew = chkLinkNew->isChecked();
        step(35);
        host.IssueControlEnable = chkEnableIssueControl->isChecked();
        step(36);
        host.IssueControlCount = toInteger(core::LeadingNumber(txtIssueCount->text()));
        step(37);
        host.IssueControlMax = toInteger(wholeNumber(txtIssueMax->text()));
        step(38);
        host.PrintControlEnable = chkEnablePrintControl->isChecked();
        step(39);
        host.PrintControlCount = toInteger(core::LeadingNumber(txtPrintCount->text()));
        step(40);
        host.PrintControlAttempts = toInteger(core::LeadingNumber(txtPrintAttempts->text()));
        step(41);
        {
            // A maximum outside 0 to 32767 is corrected in the box itself, so the operator sees
            // the value that is saved: 40000 becomes 32767 and -5 becomes 0. The box is then read
            // again, and the number now fits.
            const double max = wholeNumber(txtPrintMax->text());
            if (max > 32767) txtPrintMax->setText(QStringLiteral("32767"));
            else if (max < 0) txtPrintMax->setText(QStringLiteral("0"));
            host.PrintControlMax = toInteger(wholeNumber(txtPrintMax->text()));
        }
        step(42);
        host.PrintControlConfirmation = chkDisplayPrintConfirmation->isChecked();
        return true;
    });
}

// CredentialId is both input and output. It comes in as the id to save, or as the template's id
// for a new credential, and goes out as the id of the stored row. When the save does not succeed
// it gets its incoming value back.
bool frmCredential::SaveCredential(int32_t& CredentialId, int16_t IDF, typelib::DetailLogger& Logger)
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.SaveCredential"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        // Building the record comes before the transaction, so an entry that cannot be read costs
        // no database work. The logger's object name below also needs the description this call
        // sets.
        if (!SetObjectData(IDF)) return false;
        step(2);
        Logger.setObjectName(credential::EditedCredential().Host.HostDescription);
        step(3);
        const int32_t incomingId = CredentialId;
        // Reports of the save's procedures wait until the transaction has ended.
        core::HeldReports held;
        try {
            // Declared after held and therefore destroyed before it, so the transaction is over
            // when the held reports are released. Leaving the block without commit undoes the
            // writes made in it.
            core::DbTransaction transaction(core::DB());
            const bool stored = SendToDatabase(CredentialId, state().IsTemplate, IDF, Logger);
            if (!stored) {
                CredentialId = incomingId;
                return false;
            }
            // The card data's field mapping is stored with the row; a mapping that fails to store undoes
            // only itself.
            if (frmConcatenateUDFs::isLoaded()) frmConcatenateUDFs::instance().SaveMapping(CredentialId);
            // The work handed to AfterCommit during SendToDatabase waits for this point: the audit
            // event, the outside service and the schedule refresh.
            transaction.commit();
            return true;
        } catch (const StoreFailure& failure) {
            // Rolled back: the editor keeps the id it had before this OK.
            CredentialId = incomingId;
            // StoreUserSpecificCredentialInfo may already have put the new row's id into the
            // record. That row is gone after the rollback, so the record must not keep pointing to
            // it.
            credential::EditedCredential().Record.CredentialId = incomingId;
            core::ReportError(failure.error, failure.name, failure.step);
            return false;
        } catch (...) {
            CredentialId = incomingId;
            credential::EditedCredential().Record.CredentialId = incomingId;
            // Any other exception gets the same restoring of ids and then goes on to the
            // surrounding error frame, which was entered before the try.
            throw;
        }
    });
}

// Writes the row first and the functions after it, because a new credential gets its id in the
// first step and the functions are stored under that id. A false result makes SaveCredential leave
// without a commit.
bool frmCredential::SendToDatabase(int32_t& CredentialId, bool IsTemplate, int16_t IDF, typelib::DetailLogger& Logger)
{
    return storeStep(QStringLiteral("frmCredential.SendToDatabase"), [&](core::Step& step) {
        step(1);
        mPublic::WriteTraceLog(QStringLiteral("BEGIN frmCredential.SendToDatabase credentialID=") + number(CredentialId));
        step(2);
        bool result = StoreUserSpecificCredentialInfo(CredentialId, IsTemplate, state().AddNew, Logger);
        step(3);
        frmCredentialState& s = state();
        // Both collections are dereferenced for the log below, so one that was not created yet
        // becomes an empty one. An empty loaded collection makes the present functions count as
        // additions.
        if (!s.m_CredentialFunctions) s.m_CredentialFunctions = std::make_shared<hostapi::CredentialFunctionCollection>();
        if (!s.m_LoadedCredentialFunctions)
            s.m_LoadedCredentialFunctions = std::make_shared<hostapi::CredentialFunctionCollection>();
        if (result) {
            // Functions are touched only when the row was stored. An IDF of 0 stands for neither
            // card nor keypad code, so the stored functions are removed in that case.
            if (IDF != 0) result = StoreFunctionSpecificCredentialInfo(CredentialId, IsTemplate);
            else RemoveAllCredentialFunctions(CredentialId, IsTemplate, Logger);
        }
        step(4);
        // Without card or keypad code every stored function was removed, and each removal is logged
        // above; the editor's functions were not stored, so comparing them would log changes never made.
        // A new credential has no functions of its own before this save: all of its functions are added.
        if (IDF != 0) {
            const hostapi::CredentialFunctionCollection none;
            LogCredentialFunctionsCollectionChanges(s.AddNew ? none : *s.m_LoadedCredentialFunctions,
                                                    *s.m_CredentialFunctions, Logger);
        }
        step(5);
        if (state().m_DatesChanged) {
            mPublic::WriteTraceLog(QStringLiteral("frmCredential.SendToDatabase: checking if RefreshSchedule needed"));
            // The lambda runs after the commit, so it gets its own copy of the host data and does
            // not depend on what the shared edited record holds by then. It also uses the form
            // itself, which must still exist at that time.
            const credential::CredentialHostRecord hostRecord = credential::EditedCredential().Host;
            core::DB().AfterCommit([this, hostRecord] { RefreshSchedulerIFNeeded(hostRecord); });
        }
        step(6);
        mPublic::WriteTraceLog(QStringLiteral("END frmCredential.SendToDatabase credentialID=") + number(CredentialId));
        return result;
    });
}

// For a new credential it first creates a default row from the template, then updates that row
// with the edited values, just as it does for an existing one. So the long parameter list serves
// both cases.
bool frmCredential::StoreUserSpecificCredentialInfo(int32_t& CredentialId, bool IsTemplate, bool AddNew,
                                                    typelib::DetailLogger& Logger)
{
    const auto& L = credential::LoadedCredential();
    auto& E = credential::EditedCredential();
    return storeStep(QStringLiteral("frmCredential.StoreUserSpecificCredentialInfo"), [&](core::Step& step) {
        step(1);
        if (AddNew) {
            // The template's id must be kept here, because CredentialId is overwritten with the
            // new row's id below. With 12 coming in and 57 created, the log names template 12 and
            // the update goes to row 57.
            const int32_t templateId = CredentialId;
            adodb::Command create;
            create.ActiveConnection = core::g_DBConnection;
            create.CommandText = QStringLiteral("[qrv_CreateDefaultUserCredential]");
            create.CreateParameter(QStringLiteral("CredentialId"), adodb::adInteger, adodb::adParamOutput, 0, CredentialId);
            create.CreateParameter(QStringLiteral("TemplateId"), adodb::adInteger, adodb::adParamInput, 0, templateId);
            create.CreateParameter(QStringLiteral("Istemplate"), adodb::adBoolean, adodb::adParamInput, 0, IsTemplate);
            create.Execute();
            // The output parameter was added first, hence index 0. Putting another parameter
            // before it would make this read the wrong value.
            CredentialId = create[0].Value.toInt();
            // Set before the first entry is logged, so that the creation and the changes after it
            // are filed under the new id.
            Logger.setObjectID(CredentialId);
            Logger.LogAction(QStringLiteral("Creating Credential from Template (") + number(templateId) + QStringLiteral(")"));
        }
        step(2);
        adodb::Command cmd;
        cmd.ActiveConnection = core::g_DBConnection;
        // Wraps the input parameters of the update. The size stays 0 for numbers, flags and dates
        // and is given for texts, where it has to agree with the width the value was fitted to.
        auto add = [&](const char* name, adodb::DataType type, const QVariant& value, int size = 0) {
            cmd.CreateParameter(QString::fromLatin1(name), type, adodb::adParamInput, size, value);
        };
        auto log = [&](const char* label, const QString& oldText, const QString& newText, const QString& alternate = {}) {
            Logger.LogValue(QString::fromLatin1(label), oldText, newText, alternate);
        };
        const auto& r = E.Record;
        const auto& h = E.Host;
        const auto& lr = L.Record;
        const auto& lh = L.Host;
        const QString dateFormat = core::ToQtDateTimeFormat(mPublic::GetDateFormat(true));
        auto shownDate = [&](const QDateTime& d) { return d.toString(dateFormat); };
        // Converted once and used twice, for the row and for the outside service after the commit,
        // so both receive the same form. The log entry for the PIN compares the unconverted codes.
        const QString storedKeypadCode = hostapi::CreateObject<hostapi::KeypadCodeConverter>()->ToStored(r.KPCode.trimmed());

        add("CredentialId", adodb::adInteger, CredentialId);
        add("HostUserId", adodb::adInteger, h.HostUserId);
        add("KPCodeLength", adodb::adTinyInt, r.KPCodeLength);
        log("Duress", number(lr.DuressDigit), number(r.DuressDigit));
        add("DuressDigit", adodb::adTinyInt, r.DuressDigit);
        // The alternate text "Changed" is handed over for the two codes, PIN and VORKA; the other
        // entries pass none.
        log("PIN", lr.KPCode, r.KPCode, QStringLiteral("Changed"));
        add("KPCode", adodb::adVarWChar, storedKeypadCode, 32);
        log("VORKA", lr.VorkaCode, r.VorkaCode, QStringLiteral("Changed"));
        add("VorkaCode", adodb::adVarWChar, r.VorkaCode.trimmed(), 17);
        log("Count", number(lr.Count), number(shownCount(r)));
        add("Count", adodb::adTinyInt, r.Count);
        log("LimitingRule", ruleWord(lr.LimitingRule), ruleWord(r.LimitingRule));
        add("LimitingRule", adodb::adTinyInt, r.LimitingRule);
        // The record holds its flags as ints, hence the test against 0. SetObjectData sets no
        // reserved flag, so these go back as they were loaded.
        add("fReservedFlag0_2", adodb::adBoolean, r.fReservedFlag0_2 != 0);
        log("Globalize", number(lr.fGlobalize), number(r.fGlobalize));
        add("fGlobalize", adodb::adBoolean, r.fGlobalize != 0);
        log("IDF", mPublic::GetIDFString(lr.IDF), mPublic::GetIDFString(r.IDF));
        add("IDF", adodb::adTinyInt, r.IDF);
        add("fCardField", adodb::adBoolean, r.fCardField != 0);
        log("Deactivated", number(lr.fDeactivated), number(r.fDeactivated));
        add("fDeactivated", adodb::adBoolean, r.fDeactivated != 0);
        add("fAutoDelete", adodb::adBoolean, r.fAutoDelete != 0);
        log("AlertUser", number(lr.fAlertUser), number(r.fAlertUser));
        add("fAlertUser", adodb::adBoolean, r.fAlertUser != 0);
        log("TagUser", number(lr.fTagUser), number(r.fTagUser));
        add("fTagUser", adodb::adBoolean, r.fTagUser != 0);
        log("TwoPersonRule", number(lr.TwoPersonRule), number(r.TwoPersonRule));
        add("TwoPersonRule", adodb::adTinyInt, r.TwoPersonRule);
        log("SpecialNeedsTimeExtensionEnabled", number(lr.fSNUXEnabled), number(r.fSNUXEnabled));
        add("fSNUXEnabled", adodb::adBoolean, r.fSNUXEnabled != 0);
        add("fScrambleNormal", adodb::adBoolean, r.fScrambleNormal != 0);
        add("fReservedFlag2_5", adodb::adBoolean, r.fReservedFlag2_5 != 0);
        log("PBExecutiveOverride", number(lr.fPBExecutiveOverride), number(r.fPBExecutiveOverride));
        add("fPBExecutiveOverride", adodb::adBoolean, r.fPBExecutiveOverride != 0);
        add("fOwner", adodb::adBoolean, r.fOwner != 0);
        add("fReservedFlag3_2", adodb::adBoolean, r.fReservedFlag3_2 != 0);
        add("fReservedFlag3_3", adodb::adBoolean, r.fReservedFlag3_3 != 0);
        add("fDormant", adodb::adBoolean, r.fDormant != 0);
        add("fReservedFlag3_5", adodb::adBoolean, r.fReservedFlag3_5 != 0);
        add("fReservedFlag3_6", adodb::adBoolean, r.fReservedFlag3_6 != 0);
        add("fReservedFlag3_7", adodb::adBoolean, r.fReservedFlag3_7 != 0);
        log("ThreatLevel", number(lr.SecurityLevel), number(r.SecurityLevel));
        add("securityLevel", adodb::adTinyInt, r.SecurityLevel);
        add("PBZone", adodb::adTinyInt, r.PBZone);
        add("HostCardType", adodb::adInteger, h.HostCardType);
        add("HostCardStamp", adodb::adVarChar, h.HostCardStamp.trimmed(), 50);
        log("CardData", lh.HostCardData.trimmed(), h.HostCardData.trimmed());
        add("HostCardData", adodb::adVarChar, h.HostCardData.trimmed(), 50);
        log("BadgeTemplate", mPublic::GetBadgeTemplateName(lh.HostBadgeTemplate), mPublic::GetBadgeTemplateName(h.HostBadgeTemplate));
        add("HostBadgeTemplate", adodb::adInteger, h.HostBadgeTemplate);
        log("ActivationDate", shownDate(lh.HostActivationDate), shownDate(h.HostActivationDate));
        add("HostActivationDate", adodb::adDate, h.HostActivationDate);
        // The date is logged only when expiration is in use, but the parameter below is passed
        // either way.
        if (h.HostExpirationUsed) log("ExpirationDate", shownDate(lh.HostExpirationDate), shownDate(h.HostExpirationDate));
        add("HostExpirationDate", adodb::adDate, h.HostExpirationDate);
        add("HostExpirationFunction", adodb::adInteger, h.HostExpirationFunction);
        add("HostExpirationGAZ", adodb::adInteger, h.HostExpirationGAZ);
        add("Istemplate", adodb::adBoolean, IsTemplate);
        log("ExpirationUDF", number(lh.HostExpirationUDF), number(h.HostExpirationUDF));
        add("HostExpirationUDF", adodb::adInteger, h.HostExpirationUDF);
        log("ExpirationUsed", word(lh.HostExpirationUsed), word(h.HostExpirationUsed));
        add("HostExpirationUsed", adodb::adBoolean, h.HostExpirationUsed);
        add("HostIsActivated", adodb::adBoolean, h.HostIsActivated);
        // Carries a flag rather than an id: -1 when the expiration task is completed, 0 when it is
        // not.
        add("HostExiprationTaskId", adodb::adInteger, h.HostExpirationTaskCompleted ? -1 : 0);
        log("Description", lh.HostDescription, h.HostDescription);
        add("HostDescription", adodb::adVarWChar, h.HostDescription, 50);
        add("HostIssueNumber", adodb::adInteger, h.HostIssueNumber);
        add("HostStatusComment", adodb::adVarWChar, h.HostStatusComment, 50);
        add("HostActivationInterval", adodb::adSmallInt, h.HostActivationInterval);
        add("HostActivationOffset", adodb::adVarWChar, h.HostActivationOffset, 50);
        add("HostExpirationInterval", adodb::adSmallInt, h.HostExpirationInterval);
        add("HostExpirationOffset", adodb::adVarWChar, h.HostExpirationOffset, 50);
        log("IsLinked", word(lh.IsLinked), word(h.IsLinked));
        add("IsLinked", adodb::adBoolean, h.IsLinked);
        // The log shows names, so both ids are looked up in the list of linked templates, while
        // the parameter takes the id.
        log("LinkedTo", mPublic::GetComboString(*cmbLinkedTemplate, lh.LinkedTemplateId),
            mPublic::GetComboString(*cmbLinkedTemplate, h.LinkedTemplateId));
        add("LinkedTemplateId", adodb::adInteger, h.LinkedTemplateId);
        log("LinkNew", word(lh.LinkNew), word(h.LinkNew));
        add("LinkNew", adodb::adBoolean, h.LinkNew);
        add("IssueControlEnable", adodb::adBoolean, h.IssueControlEnable);
        add("IssueControlMax", adodb::adSmallInt, h.IssueControlMax);
        add("IssueControlCount", adodb::adSmallInt, h.IssueControlCount);
        add("PrintControlEnable", adodb::adBoolean, h.PrintControlEnable);
        add("PrintControlMax", adodb::adSmallInt, h.PrintControlMax);
        add("PrintControlCount", adodb::adSmallInt, h.PrintControlCount);
        add("PrintControlAttempts", adodb::adSmallInt, h.PrintControlAttempts);
        add("PrintControlConfirm", adodb::adBoolean, h.PrintControlConfirmation);
        step(3);
        cmd.CommandText = QStringLiteral("sp_UpdateUserCredential");
        cmd.Execute();
        step(4);
        // Follows the update, so the record takes the new id once the row is written. If a later
        // step throws, SaveCredential puts the old id back.
        if (AddNew) E.Record.CredentialId = CredentialId;
        step(5);
        // The host hears of the row, and the outside service of its codes, once it is committed.
        const int32_t id = CredentialId;
        // The event code depends on two things: 1096 and 1097 are a new and a changed template,
        // 1037 and 1039 a new and a changed credential.
        const int32_t eventCode = IsTemplate ? (AddNew ? 1096 : 1097) : (AddNew ? 1037 : 1039);
        const QString action = mPublic::GetResourceString(AddNew ? 659 : 661);
        const QString objectName = number(id) + QStringLiteral(": ") + h.HostDescription;
        // Plain copies, because r refers to the shared edited record. The lambda captures by value
        // and so keeps the codes as they were saved.
        const QString vorka = r.VorkaCode;
        const uint8_t duress = r.DuressDigit;
        const uint8_t idf = r.IDF;
        core::DB().AfterCommit([=] {
            // The outer step has long ended when this runs, so it needs an error frame of its own.
            // An error here no longer touches the committed row.
            core::ErrorFrame after(QStringLiteral("frmCredential.StoreUserSpecificCredentialInfo"));
            after.run([&](core::Step& afterStep) {
                afterStep(5);
                core::Host().LogEvent(action, QStringLiteral("Credential"), id, objectName, eventCode);
                afterStep(6);
                core::CredentialSupportObject()->CredentialStored(id, storedKeypadCode, vorka, duress, idf);
            });
        });
        step(7);
        // Needs the final CredentialId, so it cannot move ahead of the creation above. It still
        // runs before the commit and belongs to the same save.
        SaveCredentialReissueListToDB(CredentialId, *lvwIssueLog);
        step(8);
        return true;
    });
}

void frmCredential::RefreshSchedulerIFNeeded(const credential::CredentialHostRecord& HostRecord)
{
    // Runs after the save's commit: a host that cannot refresh is reported here, the save stays done.
    core::ErrorFrame frame(QStringLiteral("frmCredential.RefreshSchedulerIFNeeded"));
    frame.run([&](core::Step& step) {
        step(1);
        // Activation is tested first and expiration only if activation asks for nothing, so one
        // run refreshes at most once. A credential that is due to activate and to expire today
        // gets a single refresh, and one already activated is judged by its expiration alone.
        if (fallsToday(HostRecord.HostActivationDate) && !HostRecord.HostIsActivated) {
            mPublic::WriteTraceLog(
                QStringLiteral("frmCredential.RefreshSchedulerIFNeeded: calling g_NTConnection.RefreshSchedule for activation"));
            core::Host().RefreshSchedule();
        } else if (fallsToday(HostRecord.HostExpirationDate) && HostRecord.HostExpirationUsed) {
            mPublic::WriteTraceLog(
                QStringLiteral("frmCredential.RefreshSchedulerIFNeeded: calling g_NTConnection.RefreshSchedule for expiration"));
            core::Host().RefreshSchedule();
        }
    });
}
