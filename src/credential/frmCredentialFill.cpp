// Filling the editor from the record as read: every control, the lists its values are chosen from, and
// the host permissions that decide which linking, issue-control and print-control controls are open.
#include "credential/frmCredential.h"

#include "core/AppState.h"
#include "core/Dates.h"
#include "core/ErrorFrame.h"
#include "core/FormUtils.h"
#include "core/HostAccess.h"
#include "core/Permissions.h"
#include "core/Reports.h"
#include "credentialops/CredentialPickers.h"
#include "lifecycle/BadgeTemplates.h"
#include "lifecycle/frmCredentialTemplateList.h"
#include "person/UdfValues.h"
#include "platform/controls/DatePicker.h"
#include "platform/controls/ListView.h"
#include "platform/window/Window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The host permission (category 10) to link a credential to a template.
constexpr int32_t kLinkToTemplatePermission = 89;
// The sub-permissions of issue and print control belong to component type 92.
constexpr int32_t kCredentialControlComponent = 92;

void tick(QCheckBox* box, bool on) { box->setChecked(on); }

// GetDateFormat's pattern is translated first, because QDateTime::toString reads a format by Qt's
// own letters. The activation picker takes its pattern from GetDateFormat(false) instead, so the
// two can look different.
QString dateText(const QDateTime& date) { return date.toString(core::ToQtDateTimeFormat(mPublic::GetDateFormat(true))); }

// The option of that index, the first for a value outside the array.
template <std::size_t N>
void chooseOption(const std::array<QRadioButton*, N>& options, int value)
{
    // With three options, 2 picks the last, while 3 or -1 falls back to option 0, so a stored
    // value outside the array still leaves a choice ticked.
    options[value >= 0 && value < int(N) ? value : 0]->setChecked(true);
}

} // namespace

// Fills the editor from the loaded record, or with FromLinkedTemplate set takes over only what a
// linked template decides. In that case the steps guarded by own are skipped, so the description,
// IDF, card and code texts, alert flags, deactivation and the issue and print counts keep what the
// controls already show. Later steps read control states set by earlier ones, so their order
// matters.
bool frmCredential::InitControls(bool FromLinkedTemplate)
{
    frmCredentialState& s = state();
    const auto& rec = credential::LoadedCredential().Record;
    const auto& host = credential::LoadedCredential().Host;
    const bool own = !FromLinkedTemplate;
    core::ErrorFrame frame(QStringLiteral("frmCredential.InitControls"));
    return frame.run([&](core::Step& step) {
        step(1);
        // The relative dates start from zero, so a record with plain dates does not inherit the
        // interval of the one shown before. Steps 10 and 11 fill them again only for a template
        // whose interval is 1 or more.
        if (!FromLinkedTemplate) {
            s.m_ActivationInterval = 0;
            s.m_ActivationOffset.clear();
            s.m_ExpirationInterval = 0;
            s.m_ExpirationOffset.clear();
        }
        step(2);
        lblCredentialID->setText(s.AddNew ? mPublic::GetResourceString(544)
                                          : mPublic::GetResourceString(541, QString::number(s.CredentialId)));
        step(3);
        if (own) txtCredentialDescription->setText(host.HostDescription);
        step(4);
        if (own) {
            // Qt would answer an index past the end by quietly clearing the choice, so it is
            // raised as an error instead: with four entries 3 is accepted, while 4 ends the fill
            // at this step.
            if (rec.IDF >= cmbIDF->count())
                throw platform::ComError(380, QStringLiteral("Invalid property value"), QStringLiteral("Tessivar"));
            cmbIDF->setCurrentIndex(rec.IDF);
        }
        step(5);
        InitFunctionTabv25();
        step(6);
        // The formats are loaded once; a later fill finds the list filled and keeps it.
        if (cmbCardType->count() == 0) {
            mPublic::InitCardFormatCombo(*cmbCardType);
            // The list offers the formats; none is chosen until the record names one.
            cmbCardType->setCurrentIndex(-1);
        }
        mPublic::SelectComboItemByDataOrNone(*cmbCardType, host.HostCardType);
        step(7);
        if (own) {
            txtCard[0]->setText(host.HostCardStamp.trimmed());
            txtCard[1]->setText(host.HostCardData.trimmed());
            txtCard[2]->setText(rec.VorkaCode.trimmed());
        }
        step(8);
        if (own) {
            txtCode[0]->setText(QString::number(rec.KPCodeLength));
            txtCode[1]->setText(rec.KPCode.trimmed());
            txtCode[2]->setText(QString::number(rec.DuressDigit));
        }
        step(9);
        int32_t badgeTemplate = host.HostBadgeTemplate;
        mPublic::LoadBadgeTemplateCombo(*cmbBadgeTemplate[0], badgeTemplate);
        // The threat levels are listed before the record's level is chosen; an unknown level keeps
        // the first entry.
        LoadThreatLevelCombo(*cmbThreatLevel);
        mPublic::SelectComboItemByData(*cmbThreatLevel, rec.SecurityLevel);
        step(10);
        QDateTimeEdit& activation = *DTPicker1[1];
        if (s.IsTemplate) {
            txtDateOverlay->hide();
            txtDateOverlay->lower();
            // An interval below 1 means the template holds a fixed date, which goes into the
            // picker. From 1 up, the interval and offset are kept in the state and their wording
            // is shown in the overlay, raised above its sibling controls.
            if (host.HostActivationInterval < 1) {
                activation.setDateTime(host.HostActivationDate);
            } else {
                s.m_ActivationInterval = host.HostActivationInterval;
                s.m_ActivationOffset = host.HostActivationOffset;
                txtDateOverlay->setText(
                    mPublic::GetRelativeTimeShortcutDisplayInfo(host.HostActivationInterval, host.HostActivationOffset));
                txtDateOverlay->show();
                txtDateOverlay->raise();
            }
        } else if (s.AddNew && host.HostActivationInterval > 0) {
            // A template's relative activation becomes this credential's own moment.
            activation.setDateTime(core::Now());
            // The interval and offset are turned into a shortcut index, which is then applied to
            // the picker just set to the current moment.
            mPublic::ApplyDateHelperToPicker(
                mPublic::GetRelativeTimeShortcutIndex(host.HostActivationInterval, host.HostActivationOffset), activation);
        } else {
            activation.setDateTime(host.HostActivationDate);
        }
        step(11);
        // An expiration UDF outranks both the fixed date and the interval: index 5 shows as UDF5
        // with its caption behind a colon, and the branches below are not reached.
        if (host.HostExpirationUDF != 0) {
            s.m_ExpirationUDFIndex = host.HostExpirationUDF;
            txtExpirationDateOrUDF->setText(QStringLiteral("UDF") + QString::number(host.HostExpirationUDF) +
                                            QStringLiteral(": ") + mPublic::GetUDFCaption(host.HostExpirationUDF));
        } else if (!s.IsTemplate) {
            // A credential being added, or one taking over a linked template, gets the interval
            // counted from now and shown as a finished date. A saved one being opened shows its
            // stored date, even if an interval is present.
            if ((FromLinkedTemplate || s.AddNew) && host.HostExpirationInterval != 0)
                txtExpirationDateOrUDF->setText(dateText(mPublic::ApplyIntervalAndOffsetToDate(
                    core::Now(), host.HostExpirationInterval, host.HostExpirationOffset)));
            else
                txtExpirationDateOrUDF->setText(dateText(host.HostExpirationDate));
        } else if (host.HostExpirationInterval < 1) {
            txtExpirationDateOrUDF->setText(dateText(host.HostExpirationDate));
        } else {
            // A template keeps the interval unresolved and shows its wording, because the date is
            // worked out when a credential takes the template's values.
            s.m_ExpirationInterval = host.HostExpirationInterval;
            s.m_ExpirationOffset = host.HostExpirationOffset;
            txtExpirationDateOrUDF->setText(
                mPublic::GetRelativeTimeShortcutDisplayInfo(host.HostExpirationInterval, host.HostExpirationOffset));
        }
        step(12);
        // setChecked emits toggled only on a change. Setting the opposite first makes the second
        // call a real change whatever the box showed before, so a handler connected to that signal
        // runs, and the box ends at HostExpirationUsed.
        tick(chkExpires, !host.HostExpirationUsed);
        tick(chkExpires, host.HostExpirationUsed);
        step(13);
        chooseOption(optExpireFunction, host.HostExpirationFunction);
        step(14);
        if (own) {
            tick(chkTagAlert[0], rec.fTagUser != 0);
            tick(chkTagAlert[1], rec.fAlertUser != 0);
        }
        step(15);
        // This flag is taken over from a linked template too, unlike the alert and deactivation
        // flags around it.
        tick(chkApplyGlobally, rec.fGlobalize != 0);
        step(16);
        if (own) tick(chkDisableCredential, rec.fDeactivated != 0);
        step(17);
        chooseOption(opt2Person, rec.TwoPersonRule);
        step(18);
        if (own) {
            tick(chkExecOverride, rec.fPBExecutiveOverride != 0);
            tick(chkSNUX[0], rec.fSNUXEnabled != 0);
            tick(chkSNUX[1], rec.fScrambleNormal != 0);
        }
        step(19);
        chooseOption(optLimit, rec.LimitingRule);
        step(20);
        txtCount->setText(QString::number(rec.Count));
        // Cleared after the text is set, so that filling the box does not pass for an edit. The
        // save reads this flag to choose between replacing and updating the credential on a
        // controller.
        s.m_CountChanged = false;
        step(21);
        tick(chkDeleteOnLimit, rec.fAutoDelete != 0);
        step(22);
        const int linkTop = platform::window::geometryTwips(chkLinkNew).top();
        // The link-to box and its list move up or down to the row of the link-new box. They can
        // share it because a template shows the one and a credential the other; left edge, width
        // and height stay as they were.
        for (QWidget* w : {static_cast<QWidget*>(chkLinkTo), static_cast<QWidget*>(cmbLinkedTemplate)}) {
            const QRect g = platform::window::geometryTwips(w);
            platform::window::placeTwips(w, g.left(), linkTop, g.width(), g.height());
        }
        chkLinkNew->setVisible(s.IsTemplate);
        if (own) {
            chkLinkTo->setVisible(!s.IsTemplate);
            cmbLinkedTemplate->setVisible(!s.IsTemplate);
        }
        step(23);
        // The permission is asked for a credential only, as a template shows no link-to controls.
        // The answer is used again in step 24, once the list is loaded and the box ticked.
        const bool mayLink = !s.IsTemplate && core::Host().PermissionGranted(10, kLinkToTemplatePermission);
        if (!s.IsTemplate) {
            chkLinkTo->setEnabled(mayLink);
            cmbLinkedTemplate->setEnabled(mayLink);
        }
        step(24);
        if (s.IsTemplate) {
            tick(chkLinkNew, host.LinkNew);
        } else if (own) {
            mPublic::LoadLinkedTemplateCombo(*cmbLinkedTemplate, host.LinkedTemplateId);
            mPublic::SelectComboItemByData(*cmbLinkedTemplate, host.LinkedTemplateId);
            cmbLinkedTemplate->setEnabled(chkLinkTo->isChecked());
            tick(chkLinkTo, host.IsLinked);
            // The list follows the box, where the operator may link at all.
            cmbLinkedTemplate->setEnabled(mayLink && chkLinkTo->isChecked());
        }
        step(25);
        s.m_Reissued = false;
        step(26);
        tick(chkEnableIssueControl, host.IssueControlEnable);
        // Called directly because ticking a box that already has that state emits no signal, and
        // the steps below read this box's state.
        chkEnableIssueControl_Click();
        step(27);
        if (own) {
            txtIssueCount->setText(QString::number(host.IssueControlCount));
            txtIssueMax->setText(QString::number(host.IssueControlMax));
            cmbStatusComment->setEditText(host.HostStatusComment);
        }
        step(28);
        // A record being added has no stored log: a template's list is closed and a credential
        // gets one opening row. A saved record's log is read by its id, but a fill from a linked
        // template leaves that log alone.
        if (s.AddNew) {
            cmdReissue->setEnabled(false);
            if (s.IsTemplate) lvwIssueLog->setEnabled(false);
            else ResetIssueLog(*lvwIssueLog);
        } else if (own) {
            cmdReissue->setEnabled(CanReissue());
            LoadIssueControlList(s.CredentialId, *lvwIssueLog);
        }
        step(29);
        const bool issueRight = mPublic::MyPermissionGranted(kCredentialControlComponent, QStringLiteral("CredentialIssueControl"));
        // The right can close an open box but cannot open one that was closed earlier, since a
        // disabled box skips the assignment.
        if (chkEnableIssueControl->isEnabled()) chkEnableIssueControl->setEnabled(issueRight);
        step(30);
        // The maximum can be edited with the box ticked and the right granted; either one alone
        // leaves it closed.
        txtIssueMax->setEnabled(chkEnableIssueControl->isChecked() && issueRight);
        step(31);
        tick(chkEnablePrintControl, host.PrintControlEnable);
        tick(chkDisplayPrintConfirmation, host.PrintControlConfirmation);
        chkEnablePrintControl_Click();
        step(32);
        if (own) {
            txtPrintCount->setText(QString::number(host.PrintControlCount));
            txtPrintAttempts->setText(QString::number(host.PrintControlAttempts));
            txtPrintMax->setText(QString::number(host.PrintControlMax));
        }
        step(33);
        const bool printRight = mPublic::MyPermissionGranted(kCredentialControlComponent, QStringLiteral("CredentialPrintControl"));
        if (chkEnablePrintControl->isEnabled()) chkEnablePrintControl->setEnabled(printRight);
        step(34);
        // Follows step 33, because the confirmation box is closed whenever the print-control box
        // has ended up closed.
        if (chkDisplayPrintConfirmation->isEnabled()) chkDisplayPrintConfirmation->setEnabled(chkEnablePrintControl->isEnabled());
        step(35);
        txtPrintMax->setEnabled(chkEnablePrintControl->isChecked() && printRight);
        step(36);
        // Runs last, since the steps above could otherwise enable controls again after it.
        KeepLinkedTemplateFieldsDisabled();
    });
}

void frmCredential::InitDatePickers()
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.InitDatePickers"));
    frame.run([&](core::Step& step) {
        step(1);
        DTPicker1[1]->setDisplayFormat(core::ToQtDateTimeFormat(mPublic::GetDateFormat(false)));
        step(2);
        // Emptied first, so that a second call starts from an empty list.
        cmbDateHelper[1]->clear();
        mPublic::LoadRelativeTimeShortCutsCombo(*cmbDateHelper[1]);
    });
}

void frmCredential::LoadThreatLevelCombo(QComboBox& Combo)
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.LoadThreatLevelCombo"));
    frame.run([&](core::Step& step) {
        step(1);
        Combo.clear();
        step(2);
        auto rs = core::DB().Execute(QStringLiteral("select ThreatID, Name from ThreatLevels"));
        for (; !rs.EOF_(); rs.MoveNext()) {
            const int32_t id = rs.Fields(QStringLiteral("ThreatID")).toInt();
            // The id is padded to two digits for display and stored bare as the entry's data, by
            // which a level is later selected: 7 shows as 07, 12 stays 12, and 120 is not cut.
            Combo.addItem(QString::number(id).rightJustified(2, QLatin1Char('0')) + QStringLiteral(" - ") +
                              rs.Fields(QStringLiteral("Name")).toString(),
                          id);
        }
        rs.Close();
        step(3);
        // With no rows in the table the list stays empty and nothing is chosen.
        if (Combo.count() > 0) Combo.setCurrentIndex(0);
    });
}

// Leaves one row for a credential not yet saved, numbered 1 and dated today in the locale's short
// form. The old rows go first, so repeated calls still give a single row.
void frmCredential::ResetIssueLog(controls::ListView& List)
{
    List.ListItems().Clear();
    controls::ListItem first = List.ListItems().Add(0, QString(), QStringLiteral("1"));
    first.setSubItems(1, mPublic::GetResourceString(3104));
    first.setSubItems(2, QLocale().toString(core::Now().date(), QLocale::ShortFormat));
    first.setSubItems(3, QString());
}

void frmCredential::ClearIssueLogButFirst(controls::ListView& List)
{
    // Positions count from 1 and a removal shifts the later ones down, so the loop runs from the
    // end: five rows lose 5, 4, 3 and 2. With one row or none nothing is removed.
    for (int i = List.ListItems().Count(); i >= 2; --i) List.ListItems().Remove(i);
}
