// OK: the checks made before anything is written, the save, and the answer to the Parent. A refused
// check or a failed save leaves the editor open with what the operator typed, so a second OK can
// store it.
#include "credential/frmCredential.h"

#include "core/AppState.h"
#include "core/Dates.h"
#include "core/Customization.h"
#include "core/ErrorFrame.h"
#include "core/FormUtils.h"
#include "core/HostAccess.h"
#include "core/Preferences.h"
#include "core/Reports.h"
#include "hostapi/CredentialFunction.h"
#include "hostapi/OutsideObjects.h"
#include "lifecycle/frmLinkedTemplateConfirmation.h"
#include "platform/controls/DatePicker.h"
#include "platform/controls/ComboBox.h"
#include "platform/ui/Ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The function whose entries carry a deadman time; it cannot be combined with a limit rule.
constexpr int16_t kDeadmanFunction = 28;

QString appTitle() { return core::ProductBoxTitle; }

// The functions as they will be stored: those marked deleted are gone after the save.
int liveFunctions(const hostapi::CredentialFunctionCollection* functions, int16_t index = -1)
{
    int n = 0;
    if (!functions) return 0;
    for (int i = 1; i <= functions->Count(); ++i) {
        const auto f = functions->Item(i);
        if (f->IsDeleted()) continue;
        if (index < 0 || f->FunctionIndex == index) ++n;
    }
    return n;
}

} // namespace

void frmCredential::CmdOK_Click()
{
    frmCredentialState& s = state();
    if (DesignMode()) {
        Customization->command(CmdOK, [] {});
        return;
    }
    // A click while OK runs (from a box it shows) does nothing.
    if (s.m_OKRunning) return;
    s.m_OKRunning = true;
    core::OnExit done([] { state().m_OKRunning = false; });
    ui::MousePointerGuard hourglass;
    core::ErrorFrame frame(QStringLiteral("frmCredential.CmdOK_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        // The maxima are 16-bit on the record and limited to 9999: a value out of range stores nothing.
        if (!MaximaInRange()) return;
        step(2);
        s.m_LinkExistingCredentials = false;
        step(3);
        // A linked credential is stored with its template's settings and functions as they stand now.
        if (IsLinkedInEditor()) ReloadCredentialFromLinkedTemplate(LinkedTemplateForOK(), true);
        step(4);
        const int16_t IDF = int16_t(cmbIDF->currentIndex() < 0 ? 0 : cmbIDF->currentData().toInt());
        step(5);
        if (!VerifyRequiredFields(IDF)) return;
        step(6);
        if (IDF > 0 && !s.IsTemplate &&
            core::CredentialSupportObject()->CheckBeforeSave(
                s.CredentialId, IDF, txtCard[2]->text(), txtCode[1]->text(),
                int16_t(core::LeadingNumber(txtCode[0]->text())), int16_t(core::LeadingNumber(txtCode[2]->text())),
                s.OperatorId))
            return;
        step(7);
        if (CheckForDeadmanAndLimitsConflict()) {
            ui::MsgBox(mPublic::GetResourceString(2809), ui::vbOKOnly, appTitle());
            return;
        }
        step(8);
        if (s.IsTemplate && chkLinkNew->isChecked()) {
            if (credential::LoadedCredential().Host.LinkNew) {
                if (!frmLinkedTemplateConfirmation::instance().ShowConfirmation(this, s.CredentialId,
                                                                                QStringLiteral("CONFIRMOVERWRITE")))
                    return;
            } else {
                s.m_LinkExistingCredentials =
                    frmLinkedTemplateConfirmation::instance().ShowConfirmation(this, s.CredentialId, QStringLiteral("ALSOLINK"));
            }
        }
        step(9);
        // A tab that was not filled at this opening (biometrics switched on since, or a failed load) holds
        // nothing of the stored row: it is neither checked nor saved over it.
        const bool biometrics = BiometricsEnabled() && s.m_BiometricsLoaded;
        if (biometrics && !ValidateFingerSelection()) return;
        step(10);
        typelib::DetailLogger logger;
        logger.setObjectType(QStringLiteral("Credential"));
        logger.setObjectID(s.AddNew ? 0 : s.CredentialId);
        logger.setReason(s.AddNew ? QStringLiteral("New") : QStringLiteral("Edit"));
        step(11);
        int32_t credentialId = s.CredentialId;
        if (!SaveCredential(credentialId, IDF, logger)) {
            // Nothing was stored: the editor stays open as it was before this OK.
            logger.ClearCache();
            return;
        }
        s.CredentialId = credentialId;
        step(111);
        if (biometrics) SaveBiometric(s.CredentialId);
        s.AddNew = false;
        step(113);
        if (s.m_LinkExistingCredentials) LinkCredentialsCreatedFromTemplate(s.CredentialId, logger);
        step(114);
        if (s.IsTemplate) SyncLinkedCredentials(s.CredentialId, logger);
        step(115);
        if (auto parent = s.Parent)
            parent->Callback(CredentialKind(), s.CredentialId, QStringLiteral("OK"),
                             s.IsTemplate ? QStringLiteral("1") : QStringLiteral("2"));
        step(116);
        Unload();
    });
}

bool frmCredential::VerifyRequiredFields(int16_t IDF)
{
    const frmCredentialState& s = state();
    core::ErrorFrame frame(QStringLiteral("frmCredential.VerifyRequiredFields"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        if (s.IsTemplate) {
            const QString description = txtCredentialDescription->text();
            if (description.isEmpty()) {
                ui::MsgBox(mPublic::GetResourceString(1721, description), ui::vbInformation, appTitle());
                return false;
            }
            // Template names are told apart without regard to case.
            auto rs = core::DB().Execute(
                QStringLiteral("select CredentialId from UserCredentials where lower(HostDescription) = lower(?)"
                               " and CredentialId <> ? and IsTemplate <> 0"),
                {description, s.CredentialId});
            const bool taken = !rs.EOF_();
            rs.Close();
            if (taken) {
                ui::MsgBox(mPublic::GetResourceString(1698, description), ui::vbInformation, appTitle());
                return false;
            }
        }
        step(2);
        if (!IsExpirationDateValid()) {
            ui::MsgBox(mPublic::GetResourceString(1329), ui::vbInformation, mPublic::GetResourceString(1330));
            return false;
        }
        step(3);
        if (IDF != 0 && !s.IsTemplate) {
            if (fraCard->isEnabled() && txtCard[2]->text().size() < 8) {
                ui::MsgBox(mPublic::GetResourceString(1331), ui::vbInformation, mPublic::GetResourceString(1330));
                return false;
            }
            if (fraKeypad->isEnabled() && core::LeadingNumber(txtCode[0]->text()) != txtCode[1]->text().size()) {
                ui::MsgBox(mPublic::GetResourceString(1332), ui::vbInformation, mPublic::GetResourceString(1330));
                return false;
            }
            if (liveFunctions(s.m_CredentialFunctions.get()) == 0 &&
                ui::MsgBox(mPublic::GetResourceString(1880), ui::vbYesNo | ui::vbQuestion, appTitle()) == ui::vbNo)
                return false;
        }
        return true;
    });
}

bool frmCredential::IsExpirationDateValid()
{
    const frmCredentialState& s = state();
    core::ErrorFrame frame(QStringLiteral("frmCredential.IsExpirationDateValid"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        if (!chkExpires->isChecked()) return true;
        step(2);
        if (s.m_ExpirationUDFIndex != 0 || s.m_ExpirationInterval > 0) return true;
        step(3);
        const QDateTime expiration =
            core::dateTimeOf(txtExpirationDateOrUDF->text(), core::ToQtDateTimeFormat(mPublic::GetDateFormat(true)));
        if (!expiration.isValid())
            throw platform::ComError(platform::errnum::TypeMismatch, QStringLiteral("Type mismatch"), QStringLiteral("Tessivar"));
        return expiration > DTPicker1[1]->dateTime();
    });
}

bool frmCredential::CheckForDeadmanAndLimitsConflict()
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.CheckForDeadmanAndLimitsConflict"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        return liveFunctions(state().m_CredentialFunctions.get(), kDeadmanFunction) > 0 && !optLimit[0]->isChecked();
    });
}
