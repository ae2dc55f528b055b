// Linking a credential to a credential template in the editor: the "Link to:" box with its questions,
// the template list, the controls the template governs, and the reload of the governed settings and
// functions from the template (at once when a template is chosen, and again at OK).
#include "credential/frmCredential.h"

#include "core/AppState.h"
#include "core/ErrorFrame.h"
#include "core/FormUtils.h"
#include "core/Guards.h"
#include "core/HostAccess.h"
#include "core/Permissions.h"
#include "core/Reports.h"
#include "hostapi/OutsideObjects.h"
#include "platform/controls/ComboBox.h"
#include "platform/controls/DatePicker.h"
#include "platform/ui/Ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

constexpr int16_t kFunctionGroupFunction = 32;
constexpr int32_t kCredentialControlComponent = 92;

QString appTitle() { return core::ProductBoxTitle; }
QString word(bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); }

} // namespace

namespace credential {

// Two functions are equal when they do the same on the same controllers: function, group, kind of
// group, and the same controllers with the same zones and deadman times. The row ids, the owner, the
// function group of a function-group function and the deleted mark are not compared.
bool SameFunction(const hostapi::CredentialFunction& a, const hostapi::CredentialFunction& b)
{
    if (a.FunctionIndex != b.FunctionIndex || a.GroupId != b.GroupId || a.IsMasterDoorGroup != b.IsMasterDoorGroup) return false;
    if (a.Controllers().size() != b.Controllers().size()) return false;
    for (const auto& entry : a.Controllers()) {
        bool found = false;
        for (const auto& other : b.Controllers())
            if (other->ControllerID == entry->ControllerID && other->DeadmanTime == entry->DeadmanTime &&
                other->Zone == entry->Zone) {
                found = true;
                break;
            }
        if (!found) return false;
    }
    return true;
}

// Marks the functions of `own` that `from` lacks deleted, and appends to `own` copies (id 0, owned by
// `owner`) of the functions of `from` that `own` lacks. Answers whether anything was appended.
bool ReconcileFunctions(QVector<hostapi::CredentialFunctionPtr>& own, const QVector<hostapi::CredentialFunctionPtr>& from,
                        int32_t owner)
{
    for (const auto& f : own)
        if (!frmCredential::FindFunctionInCollection(*f, from)) f->Delete();
    bool added = false;
    for (const auto& f : from) {
        // Those marked deleted still count, and so do the copies already appended.
        if (frmCredential::FindFunctionInCollection(*f, own)) continue;
        f->CredentialFunctionId = 0;
        f->CredentialId = owner;
        f->Key = QString::number(own.size());
        own.append(f);
        added = true;
    }
    return added;
}

// The stored functions of one credential, each loaded under the text of the list's count, owned by
// `owner` (a template's copies are given to the linked credential).
QVector<hostapi::CredentialFunctionPtr> StoredFunctions(int32_t credentialId, int32_t owner)
{
    QVector<int32_t> ids;
    {
        auto rs = core::DB().Execute(QStringLiteral("select CredentialFunctionId from UserCredentialFunctions"
                                                    " where CredentialId = ? order by CredentialFunctionId"),
                                     {credentialId});
        for (; !rs.EOF_(); rs.MoveNext()) ids.append(rs.Fields(0).toInt());
        rs.Close();
    }
    QVector<hostapi::CredentialFunctionPtr> list;
    for (int32_t id : ids) {
        auto function = hostapi::CreateObject<hostapi::CredentialFunction>();
        function->Load(id, QString::number(list.size()), true);
        function->CredentialId = owner;
        list.append(function);
    }
    return list;
}

} // namespace credential

void frmCredential::connectLinking()
{
    connect(chkLinkTo, &QCheckBox::toggled, this, [this] { chkLinkTo_Click(); });
    connect(chkLinkNew, &QCheckBox::toggled, this, [this] { MarkChanged(); });
    connect(cmbLinkedTemplate, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { cmbLinkedTemplate_Click(); });
    // After the credential type's own enabling rule, the template keeps what it governs.
    connect(cmbIDF, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { KeepLinkedTemplateFieldsDisabled(); });
}

bool frmCredential::IsLinkedInEditor() const
{
    return !state().IsTemplate && chkLinkTo->isChecked();
}

void frmCredential::KeepLinkedTemplateFieldsDisabled()
{
    if (IsLinkedInEditor()) EnableLinkedTemplateFields(false);
}

void frmCredential::chkLinkTo_Click()
{
    frmCredentialState& s = state();
    if (m_LinkToGuard) return;
    core::ErrorFrame frame(QStringLiteral("frmCredential.chkLinkTo_Click"));
    frame.run([&](core::Step& step) {
        step(3);
        MarkChanged();
        bool putBack = false;
        if (chkLinkTo->isChecked()) {
            step(4);
            if (!s.m_Loading &&
                ui::MsgBox(mPublic::GetResourceString(3044) + QStringLiteral("\r\n") + mPublic::GetResourceString(3045),
                           ui::vbYesNo, appTitle()) == ui::vbNo) {
                putBack = true;
            } else if (cmbLinkedTemplate->count() > 0) {
                step(5);
                // While loading, a credential linked to a template the list lacks keeps that link: no
                // other template is chosen for it.
                if (cmbLinkedTemplate->currentIndex() < 0 && !s.m_Loading) cmbLinkedTemplate->setCurrentIndex(0);
                cmbLinkedTemplate->setEnabled(true);
                EnableLinkedTemplateFields(false);
            } else {
                step(6);
                ui::MsgBox(mPublic::GetResourceString(3046), ui::vbExclamation, appTitle());
                putBack = true;
            }
        } else {
            step(7);
            if (!s.m_Loading &&
                ui::MsgBox(mPublic::GetResourceString(3047) + QStringLiteral("\r\n") + mPublic::GetResourceString(3048),
                           ui::vbYesNo, appTitle()) == ui::vbNo) {
                putBack = true;
            } else {
                step(8);
                EnableLinkedTemplateFields(true);
                ApplyUnlinkedEnablingRules();
                cmbLinkedTemplate->setCurrentIndex(-1);
                cmbLinkedTemplate->setEnabled(false);
            }
        }
        if (putBack) {
            step(9);
            m_LinkToGuard = true;
            core::OnExit clear([this] { m_LinkToGuard = false; });
            chkLinkTo->setChecked(!chkLinkTo->isChecked());
        }
    });
}

void frmCredential::cmbLinkedTemplate_Click()
{
    if (state().m_Loading) return;
    if (cmbLinkedTemplate->currentIndex() >= 0) ReloadCredentialFromLinkedTemplate(cmbLinkedTemplate->currentData().toInt(), true);
    MarkChanged();
}

void frmCredential::EnableLinkedTemplateFields(bool Enabled)
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.EnableLinkedTemplateFields"));
    frame.run([&](core::Step& step) {
        step(1);
        cmbBadgeTemplate[0]->setEnabled(Enabled);
        step(2);
        for (QWidget* w : {static_cast<QWidget*>(fraActivateExpire), static_cast<QWidget*>(txtDateOverlay),
                           static_cast<QWidget*>(DTPicker1[1]), static_cast<QWidget*>(cmbDateHelper[1]),
                           static_cast<QWidget*>(chkExpires), static_cast<QWidget*>(txtExpirationDateOrUDF),
                           static_cast<QWidget*>(cmdExpirationDate), static_cast<QWidget*>(optExpireFunction[0]),
                           static_cast<QWidget*>(optExpireFunction[1]), static_cast<QWidget*>(optExpireFunction[3])})
            if (w) w->setEnabled(Enabled);
        step(3);
        fraFunctions->setEnabled(Enabled);
        for (QPushButton* b : cmdFunction) b->setEnabled(Enabled);
        step(4);
        chkApplyGlobally->setEnabled(Enabled);
        step(5);
        Frame5[0]->setEnabled(Enabled);
        for (QRadioButton* o : optLimit) o->setEnabled(Enabled);
        chkDeleteOnLimit->setEnabled(Enabled);
        txtCount->setEnabled(Enabled);
        step(6);
        Frame5[5]->setEnabled(Enabled);
        for (QRadioButton* o : opt2Person) o->setEnabled(Enabled);
        step(7);
        cmbThreatLevel->setEnabled(Enabled);
        step(8);
        mPublic::WriteTraceLog(QStringLiteral("EnableLinkedTemplateFields: setting chkEnablePrintControl.Enabled = ") + word(Enabled));
        chkEnablePrintControl->setEnabled(Enabled);
        txtPrintMax->setEnabled(Enabled);
        step(9);
        chkEnableIssueControl->setEnabled(Enabled);
        txtIssueMax->setEnabled(Enabled);
    });
}

// Unlinking opens the governed controls, then the editor's usual rules close again what the credential
// type, the functions shown and the operator's rights keep closed.
void frmCredential::ApplyUnlinkedEnablingRules()
{
    EnableExpirationControls();
    EnableFunctionButtons();
    const bool issueRight = mPublic::MyPermissionGranted(kCredentialControlComponent, QStringLiteral("CredentialIssueControl"));
    chkEnableIssueControl->setEnabled(issueRight);
    txtIssueMax->setEnabled(chkEnableIssueControl->isChecked() && issueRight);
    const bool printRight = mPublic::MyPermissionGranted(kCredentialControlComponent, QStringLiteral("CredentialPrintControl"));
    chkEnablePrintControl->setEnabled(printRight);
    txtPrintMax->setEnabled(chkEnablePrintControl->isChecked() && printRight);
}

int32_t frmCredential::LinkedTemplateForOK() const
{
    if (cmbLinkedTemplate->currentIndex() >= 0) return cmbLinkedTemplate->currentData().toInt();
    return credential::LoadedCredential().Host.LinkedTemplateId;
}

void frmCredential::ReloadCredentialFromLinkedTemplate(int32_t TemplateId, bool Redraw)
{
    frmCredentialState& s = state();
    core::ErrorFrame frame(QStringLiteral("frmCredential.ReloadCredentialFromLinkedTemplate"));
    s.m_Loading = true;
    core::OnExit loaded([&s] { s.m_Loading = false; });
    frame.run([&](core::Step& step) {
        step(2);
        // The governed fields are read into a copy: a template that cannot be read changes nothing.
        credential::CredentialPair reloaded = credential::LoadedCredential();
        if (!LoadUserSpecificCredentialInfo(TemplateId, reloaded.Host.HostUserId, reloaded.Record, reloaded.Host, true))
            return;
        credential::LoadedCredential() = reloaded;
        step(3);
        if (!s.m_CredentialFunctions) s.m_CredentialFunctions = std::make_shared<hostapi::CredentialFunctionCollection>();
        ReLoadFunctionSpecificCredentialInfoFromTemplate(s.CredentialId, TemplateId, *s.m_CredentialFunctions);
        step(4);
        if (Redraw) {
            InitControls(true);
            DisplayFunctionSummaries();
        }
    });
    KeepLinkedTemplateFieldsDisabled();
}

void frmCredential::ReLoadFunctionSpecificCredentialInfoFromTemplate(int32_t CredentialId, int32_t TemplateId,
                                                                     hostapi::CredentialFunctionCollection& Functions)
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.ReLoadFunctionSpecificCredentialInfoFromTemplate"));
    frame.run([&](core::Step& step) {
        step(2);
        QVector<hostapi::CredentialFunctionPtr> own;
        for (const auto& f : credential::StoredFunctions(CredentialId, CredentialId)) {
            // The credential's own function-group function gives way to the template's.
            if (f->FunctionIndex == kFunctionGroupFunction) continue;
            f->Key = QString::number(own.size());
            own.append(f);
        }
        step(3);
        const auto fromTemplate = credential::StoredFunctions(TemplateId, CredentialId);
        step(4);
        credential::ReconcileFunctions(own, fromTemplate, CredentialId);
        step(6);
        ClearCollection(Functions);
        for (const auto& f : own) {
            f->Key = QString::number(Functions.Count());
            Functions.Add(f, f->Key);
        }
    });
}

bool frmCredential::FindFunctionInCollection(const hostapi::CredentialFunction& Function,
                                             const QVector<hostapi::CredentialFunctionPtr>& Functions)
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.FindFunctionInCollection"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        for (const auto& item : Functions)
            if (item && credential::SameFunction(*item, Function)) return true;
        return false;
    });
}
