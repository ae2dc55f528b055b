// Issue control and print control of the credential editor: the count, the maximum and the reissue
// log of a card with its reissue dialog and its table, the print count limits, the badge preview and
// the counts the badge-print dialog hands back.
#include "credential/frmCredential.h"

#include "core/AppState.h"
#include "core/Dates.h"
#include "core/ErrorFrame.h"
#include "core/FormUtils.h"
#include "core/Guards.h"
#include "core/HostAccess.h"
#include "core/Permissions.h"
#include "core/Preferences.h"
#include "core/Reports.h"
#include "credential/CredentialStoreStep.h"
#include "lifecycle/frmReIssueCredential.h"
#include "platform/controls/ListView.h"
#include "platform/controls/TabControl.h"
#include "platform/ui/Ui.h"
#include "setup/KeyPressRouting.h"
#include "typelib/BadgePrintObject.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>

namespace {

// Keeps the issue and print limits of a card consistent while the operator types, and moves the
// reissue log between the database, the list view and the dialog. The boxes and the list are the
// working state: reissues and edits change them, and SaveCredentialReissueListToDB later writes
// the list as it stands. One event filter routes focus changes to the range checks, and CanReissue
// decides in one place whether the reissue button is enabled. For a badge preview the form is
// first checked and put into the edited credential; print results return through
// TSPrintObjectCallback and land in the boxes.
constexpr int32_t kCredentialControlComponent = 92;
constexpr int kOptionsTab = 3;
constexpr double kMaximumLimit = 9999;

const QString kIssueRangeText = QStringLiteral("Maximum issue count must be in the range of 0 to 9999");
const QString kPrintRangeText = QStringLiteral("Maximum print count must be in the range of 0 (unlimited) to 9999");

QString appTitle() { return core::ProductBoxTitle; }

// The number a box holds; empty or not a number reads as 0.
int numberIn(const QLineEdit* box) { return int(core::LeadingNumber(box->text())); }

// A whole number from 0 to 9999, nothing else.
bool maximumInRange(const QString& text)
{
    // The whole text must be a number, so "12a" and an empty box are refused although numberIn
    // would read them as 12 and 0. Spaces around it are allowed: " 50 " passes, "10000" does not.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value >= 0 && value <= kMaximumLimit;
}

QString shortDate(const QDate& date) { return QLocale().toString(date, QLocale::ShortFormat); }

// Typed characters filtered as the maximum boxes want them, the range checked when the focus leaves,
// and the badge symbol's click.
class IssuePrintEvents : public QObject {
public:
    explicit IssuePrintEvents(frmCredential* form) : QObject(form), form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut) {
            // Switching to another window or opening a popup also takes the focus away, but the
            // operator has not left the box then, so no check runs.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Focus that moves to OK is checked by OK itself, so a refused value shows one box.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
                QApplication::focusWidget() != form_->CmdOK) {
                bool cancel = false;
                if (watched == form_->txtIssueMax) form_->txtIssueMax_Validate(cancel);
                else if (watched == form_->txtPrintMax) form_->txtPrintMax_Validate(cancel);
                // A refused value puts the operator back in the same box, with the text left as
                // typed.
                if (cancel) static_cast<QWidget*>(watched)->setFocus();
            }
        } else if (event->type() == QEvent::MouseButtonRelease && watched == form_->imgPrintBadge) {
            form_->imgPrintBadge_Click();
            // The release is used up here and does not reach the label.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    frmCredential* form_;
};

} // namespace

void frmCredential::connectIssuePrintControl()
{
    // The starting zeros are set before the change handlers are connected below; otherwise a 0
    // could bring up the question about resetting the count.
    txtIssueMax->setText(QStringLiteral("0"));
    txtIssueCount->setText(QStringLiteral("0"));
    txtPrintMax->setText(QStringLiteral("0"));
    for (QLineEdit* box : {txtIssueMax, txtIssueCount, txtPrintMax, txtPrintCount, txtPrintAttempts}) {
        // Five characters are one more than 9999 needs, so a value such as 12345 can be typed and
        // is caught by the range check, not by the box.
        box->setMaxLength(5);
        setup::RouteKeyPress(box, [](int16_t& key) { mPublic::DigitsOnlyKeyFilter(key); });
    }
    // One filter serves all three widgets and tells them apart by the watched pointer; the form
    // owns it.
    auto* events = new IssuePrintEvents(this);
    txtIssueMax->installEventFilter(events);
    txtPrintMax->installEventFilter(events);
    imgPrintBadge->installEventFilter(events);
    // The symbol shows the operator where the badge preview opens; a missing picture leaves the label empty.
    imgPrintBadge->setPixmap(QPixmap(core::ComponentFolder() + QStringLiteral("/Graphics/BadgePreview.png")));
    imgPrintBadge->setAlignment(Qt::AlignCenter);
    imgPrintBadge->setCursor(Qt::PointingHandCursor);
    // toggled also fires when code changes the check mark, so the boxes follow a fill as well as a
    // click.
    connect(chkEnableIssueControl, &QCheckBox::toggled, this, [this] { chkEnableIssueControl_Click(); });
    connect(txtIssueMax, &QLineEdit::textChanged, this, [this] { txtIssueMax_Change(); });
    connect(cmdReissue, &QPushButton::clicked, this, [this] { cmdReissue_Click(); });
    connect(lvwIssueLog, &controls::ListView::DblClick, this, [this] { lvwIssueLog_DblClick(); });
    connect(chkEnablePrintControl, &QCheckBox::toggled, this, [this] { chkEnablePrintControl_Click(); });
    connect(txtPrintMax, &QLineEdit::textChanged, this, [this] { txtPrintMax_Change(); });
}

// ---- Issue control ----

void frmCredential::chkEnableIssueControl_Click()
{
    const frmCredentialState& s = state();
    const bool on = chkEnableIssueControl->isChecked();
    cmdReissue->setEnabled(CanReissue());
    // The count is never typed; it changes through a reissue or through the reset in
    // txtIssueMax_Change.
    txtIssueCount->setEnabled(false);
    txtIssueMax->setEnabled(on);
    lvwIssueLog->setEnabled(on && !s.IsTemplate);
    // Runs after the setEnabled calls above, which would otherwise have the last word on these
    // boxes.
    KeepLinkedTemplateFieldsDisabled();
}

bool frmCredential::CanReissue() const
{
    const frmCredentialState& s = state();
    // m_Reissued allows one reissue at a time: it is set when the dialog is accepted and cleared
    // here in the editor when a maximum of 0 resets the count.
    if (s.m_Reissued || s.IsTemplate || s.AddNew || !chkEnableIssueControl->isChecked()) return false;
    const int max = numberIn(txtIssueMax);
    // A maximum of 0 means no limit. With a maximum of 3, a count of 2 still allows a reissue and
    // a count of 3 does not.
    return max == 0 || numberIn(txtIssueCount) < max;
}

void frmCredential::txtIssueMax_Change()
{
    frmCredentialState& s = state();
    // The handler sets the box itself further down; without this guard that change would run it
    // again and repeat the question.
    if (m_IssueMaxRewriting) return;
    core::ErrorFrame frame(QStringLiteral("frmCredential.txtIssueMax_change"));
    frame.run([&](core::Step& step) {
        step(1);
        // Done before the early return, so the button follows each change of the maximum, also
        // during a fill and while the box is empty.
        cmdReissue->setEnabled(CanReissue());
        step(2);
        // The fill sets the stored maximum; only the operator's 0 asks about the count.
        if (s.m_Loading || s.IsTemplate || txtIssueMax->text().isEmpty() || numberIn(txtIssueMax) != 0) return;
        // An empty box does not count as 0, so the operator can clear it and type another number
        // without being asked.
        if (ui::MsgBox(mPublic::GetResourceString(3106), ui::vbYesNo, appTitle()) == ui::vbYes) {
            step(3);
            txtIssueCount->setText(QStringLiteral("1"));
            // The log is cut to match the count of 1, and clearing m_Reissued lets the card be
            // reissued again.
            ClearIssueLogButFirst(*lvwIssueLog);
            s.m_Reissued = false;
        }
        step(4);
        m_IssueMaxRewriting = true;
        // Clears the guard when the step ends, also when it ends by an exception; a guard left on
        // would silence this handler for good.
        core::OnExit done([this] { m_IssueMaxRewriting = false; });
        // Runs after Yes and No alike and turns entries such as "00" into a plain "0".
        txtIssueMax->setText(QStringLiteral("0"));
        // Asked again because the answer may have changed the count and m_Reissued since the first
        // call.
        cmdReissue->setEnabled(CanReissue());
    });
}

void frmCredential::txtIssueMax_Validate(bool& Cancel)
{
    Cancel = false;
    if (maximumInRange(txtIssueMax->text())) return;
    ui::MsgBox(kIssueRangeText, ui::vbExclamation, QStringLiteral("Range Error"));
    Cancel = true;
}

void frmCredential::cmdReissue_Click()
{
    frmCredentialState& s = state();
    core::ErrorFrame frame(QStringLiteral("frmCredential.cmdReissue_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        frmReIssueCredential& dialog = frmReIssueCredential::instance();
        // The unload waits until this step ends, since the dialog's fields are still read after
        // ShowModal returns.
        core::OnExit unload([] { frmReIssueCredential::Unload(); });
        dialog.m_Readonly = false;
        // The dialog offers the next number: a count of 2 gives issue 3. The count box itself
        // changes only after OK.
        dialog.m_IssueNumber = int16_t(numberIn(txtIssueCount) + 1);
        dialog.m_Reason.clear();
        dialog.m_Comment.clear();
        dialog.m_Date = shortDate(core::Now().date());
        step(2);
        dialog.ShowModal(this);
        step(3);
        // Any other action leaves the count, the log and m_Reissued as they were.
        if (dialog.m_Action == QLatin1String("OK")) {
            s.m_Reissued = true;
            txtIssueCount->setText(QString::number(dialog.m_IssueNumber));
            UpdateCredentialReissueList(*lvwIssueLog, QStringLiteral("REISSUE"), dialog.m_IssueNumber, dialog.m_Reason,
                                        dialog.m_Comment);
        }
        step(4);
        // After an accepted reissue this disables the button, because m_Reissued is now set.
        cmdReissue->setEnabled(CanReissue());
    });
}

void frmCredential::lvwIssueLog_DblClick()
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.lvwIssueLog_DblClick"));
    frame.run([&](core::Step& step) {
        step(1);
        const controls::ListItem item = lvwIssueLog->SelectedItem();
        // A double click with no selected entry opens nothing.
        if (!item) return;
        step(2);
        frmReIssueCredential& dialog = frmReIssueCredential::instance();
        core::OnExit unload([] { frmReIssueCredential::Unload(); });
        // Without the permission the entry can still be opened, but for reading only.
        dialog.m_Readonly = !mPublic::MyPermissionGranted(kCredentialControlComponent, QStringLiteral("CredentialIssueControl"));
        // The issue number is the entry's own text and serves as its key when the change is
        // written back.
        dialog.m_IssueNumber = int16_t(core::LeadingNumber(item.Text()));
        dialog.m_Reason = item.SubItems(1);
        dialog.m_Date = item.SubItems(2);
        dialog.m_Comment = item.SubItems(3);
        step(3);
        dialog.ShowModal(this);
        step(4);
        // An edit changes the entry's texts only; the count and m_Reissued stay, because no new
        // card is issued.
        if (dialog.m_Action == QLatin1String("OK"))
            UpdateCredentialReissueList(*lvwIssueLog, QStringLiteral("UPDATE"), dialog.m_IssueNumber, dialog.m_Reason,
                                        dialog.m_Comment);
    });
}

void frmCredential::UpdateCredentialReissueList(controls::ListView& List, const QString& Action, int16_t IssueNumber,
                                                const QString& Reason, const QString& Comment)
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.UpdateCredentialReissueList"));
    frame.run([&](core::Step& step) {
        step(1);
        // "REISSUE" adds an entry; any other action is treated as a change to an existing one.
        if (Action == QLatin1String("REISSUE")) {
            // The columns are fixed for the whole log: the text is the issue number, then 1 is the
            // reason, 2 the date and 3 the comment. Loading, saving and the dialog rely on the
            // same order.
            controls::ListItem entry = List.ListItems().Add(0, QString(), QString::number(IssueNumber));
            entry.setSubItems(1, Reason);
            entry.setSubItems(2, shortDate(core::Now().date()));
            entry.setSubItems(3, Comment);
            return;
        }
        step(2);
        // List items count from 1. The first entry with the number is changed and the search
        // stops; if none matches, the list stays as it is.
        for (int i = 1; i <= List.ListItems().Count(); ++i) {
            controls::ListItem entry = List.ListItems().Item(i);
            if (int(core::LeadingNumber(entry.Text())) != IssueNumber) continue;
            entry.setSubItems(1, Reason);
            // The date in column 2 is left alone, so an edited entry keeps the day of its reissue.
            entry.setSubItems(3, Comment);
            return;
        }
    });
}

void frmCredential::LoadIssueControlList(int32_t CredentialId, controls::ListView& List)
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.LoadIssueControlList"));
    frame.run([&](core::Step& step) {
        step(1);
        // Cleared before the query, so entries of a credential shown earlier cannot mix with this
        // one's.
        List.ListItems().Clear();
        step(2);
        auto rs = core::DB().Execute(QStringLiteral("select IssueNumber, Reason, Date, Comment from TSCredentialReissueLog"
                                                    " where IssueNumber >= 1 and CredentialId = ? order by IssueNumber"),
                                     {CredentialId});
        for (; !rs.EOF_(); rs.MoveNext()) {
            controls::ListItem entry = List.ListItems().Add(0, QString(), QString::number(rs.Fields(0).toInt()));
            entry.setSubItems(1, rs.Fields(1).toString());
            const QVariant date = rs.Fields(2);
            // A missing date becomes an empty text, which the save recognises and stores without a
            // date.
            entry.setSubItems(2, date.isNull() ? QString() : shortDate(date.toDateTime().date()));
            entry.setSubItems(3, rs.Fields(3).toString());
        }
        rs.Close();
        step(3);
        // A credential without stored entries gets the starting log instead of an empty list.
        if (List.ListItems().Count() == 0) ResetIssueLog(List);
    });
}

void frmCredential::SaveCredentialReissueListToDB(int32_t CredentialId, controls::ListView& List)
{
    credential::storeStep(QStringLiteral("frmCredential.SaveCredentialReissueListToDB"), [&](core::Step& step) {
        step(1);
        // The list replaces the stored log as a whole: the old rows go first, then each entry is
        // inserted again. The list must therefore be fully loaded before this runs.
        core::DB().Execute(QStringLiteral("delete from TSCredentialReissueLog where CredentialID = ?"), {CredentialId});
        step(2);
        for (int i = 1; i <= List.ListItems().Count(); ++i) {
            const controls::ListItem entry = List.ListItems().Item(i);
            const int issueNumber = int(core::LeadingNumber(entry.Text()));
            const QString dateText = entry.SubItems(2);
            // An entry without a date leaves the Date column out of the insert, so no date is made
            // up for it.
            if (dateText.isEmpty()) {
                core::DB().Execute(QStringLiteral("insert into TSCredentialReissueLog (CredentialID, IssueNumber, Reason, Comment)"
                                                  " values (?, ?, ?, ?)"),
                                   {CredentialId, issueNumber, entry.SubItems(1), entry.SubItems(3)});
                continue;
            }
            // Written as this computer's short date.
            const QDate date = core::dateOf(dateText);
            // A text that cannot be read as a date stops the save with an error. The delete and
            // the inserts of earlier entries have already run at that point.
            if (!date.isValid())
                throw platform::ComError(platform::errnum::TypeMismatch, QStringLiteral("Type mismatch"), QStringLiteral("Tessivar"));
            // The list holds just the day, so the time is stored as midnight.
            core::DB().Execute(QStringLiteral("insert into TSCredentialReissueLog (CredentialID, IssueNumber, Reason, Comment, Date)"
                                              " values (?, ?, ?, ?, ?)"),
                               {CredentialId, issueNumber, entry.SubItems(1), entry.SubItems(3), QDateTime(date, QTime(0, 0))});
        }
    });
}

// ---- Print control ----

void frmCredential::chkEnablePrintControl_Click()
{
    const bool on = chkEnablePrintControl->isChecked();
    // Both counts are display only whatever the check box says; they are filled from the print
    // callback and the reset in txtPrintMax_Change.
    txtPrintCount->setEnabled(false);
    txtPrintAttempts->setEnabled(false);
    txtPrintMax->setEnabled(on);
    chkDisplayPrintConfirmation->setEnabled(on);
    KeepLinkedTemplateFieldsDisabled();
}

void frmCredential::txtPrintMax_Change()
{
    const frmCredentialState& s = state();
    if (m_PrintMaxRewriting) return;
    core::ErrorFrame frame(QStringLiteral("frmCredential.txtPrintMax_Change"));
    frame.run([&](core::Step& step) {
        step(1);
        // A fill, a template, an empty box and any maximum other than 0 pass without a question.
        if (s.m_Loading || s.IsTemplate || txtPrintMax->text().isEmpty() || numberIn(txtPrintMax) != 0) return;
        step(2);
        // Yes starts the print count at 0, whereas the issue count restarts at 1.
        if (ui::MsgBox(mPublic::GetResourceString(3105), ui::vbYesNo, appTitle()) == ui::vbYes)
            txtPrintCount->setText(QStringLiteral("0"));
        step(3);
        // Keeps the setText below from running this handler and its question a second time.
        m_PrintMaxRewriting = true;
        core::OnExit done([this] { m_PrintMaxRewriting = false; });
        txtPrintMax->setText(QStringLiteral("0"));
    });
}

void frmCredential::txtPrintMax_Validate(bool& Cancel)
{
    Cancel = false;
    if (maximumInRange(txtPrintMax->text())) return;
    ui::MsgBox(kPrintRangeText, ui::vbExclamation, QStringLiteral("Range Error"));
    Cancel = true;
}

bool frmCredential::MaximaInRange()
{
    // Pairs a box with its own check, so a failed check also tells which box to show.
    struct Check {
        QLineEdit* box;
        void (frmCredential::*validate)(bool&);
    };
    // The issue maximum comes first and the loop stops at the first refused value, so one message
    // appears even if both are wrong. Boxes that are disabled are checked as well.
    for (const Check& c : {Check{txtIssueMax, &frmCredential::txtIssueMax_Validate},
                           Check{txtPrintMax, &frmCredential::txtPrintMax_Validate}}) {
        bool cancel = false;
        (this->*c.validate)(cancel);
        if (!cancel) continue;
        // The tab is brought to the front first, because a box on a hidden page cannot take the
        // focus.
        sstabCredential->setTab(kOptionsTab);
        c.box->setFocus(Qt::OtherFocusReason);
        c.box->selectAll();
        return false;
    }
    return true;
}

void frmCredential::imgPrintBadge_Click()
{
    const frmCredentialState& s = state();
    core::ErrorFrame frame(QStringLiteral("frmCredential.imgPrintBadge_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        // Both no selection and an entry whose data is 0 count as no badge template.
        if (cmbBadgeTemplate[0]->currentIndex() < 0 || cmbBadgeTemplate[0]->currentData().toInt() == 0) {
            ui::MsgBox(mPublic::GetResourceString(1756), ui::vbInformation, mPublic::GetResourceString(1757));
            return;
        }
        step(2);
        // The checks run before SetObjectData, so an incomplete form is not copied into the edited
        // credential.
        if (!VerifyRequiredFields(0)) return;
        step(3);
        const int16_t idf = int16_t(cmbIDF->currentIndex() < 0 ? 0 : cmbIDF->currentData().toInt());
        // The values read from the edited credential below are valid only once this has succeeded.
        if (!SetObjectData(idf)) {
            ui::MsgBox(mPublic::GetResourceString(3493), ui::vbInformation, mPublic::GetResourceString(3491));
            return;
        }
        step(4);
        const auto& edited = credential::EditedCredential();
        // Checked again on the edited credential, since this value, not the combo box, goes to the
        // printer object.
        if (edited.Host.HostBadgeTemplate <= 0) {
            const QString print = QStringLiteral("Print");
            ui::MsgBox(mPublic::GetResourceString(188, print, lblCredentialID->text()), ui::vbInformation,
                       mPublic::GetResourceString(189, print));
            return;
        }
        step(5);
        CredentialEditorCallbacks* parent = this;
        bool printControlEnabled = chkEnablePrintControl->isChecked();
        // The counts are taken from the boxes because TSPrintObjectCallback writes its results
        // there.
        int16_t currentPrintCount = int16_t(numberIn(txtPrintCount));
        int16_t currentPrintAttempts = int16_t(numberIn(txtPrintAttempts));
        int16_t maxPrintCount = int16_t(numberIn(txtPrintMax));
        bool confirmationRequired = chkDisplayPrintConfirmation->isChecked();
        int32_t credentialId = s.CredentialId;
        int32_t hostUserId = edited.Host.HostUserId;
        QString activeDate = QLocale().toString(edited.Host.HostActivationDate, QLocale::ShortFormat);
        QString expireDate = QLocale().toString(edited.Host.HostExpirationDate, QLocale::ShortFormat);
        bool expireUsed = edited.Host.HostExpirationUsed;
        QString description = edited.Host.HostDescription;
        int32_t issueNumber = edited.Host.HostIssueNumber;
        int32_t badgeTemplate = edited.Host.HostBadgeTemplate;
        QString cardStamp = edited.Host.HostCardStamp;
        QString cardData = edited.Host.HostCardData;
        QString vorkaCode = txtCard[2]->text();
        // Set to true because this click asks for a preview of the badge.
        bool preview = true;
        int16_t issueControlCount = edited.Host.IssueControlCount;
        int16_t printControlCount = edited.Host.PrintControlCount;
        typelib::BadgePrintObject printer;
        // The editor passes itself as parent, which gives the print side a way to hand back its
        // counts.
        printer.PrintSingleBadgeEx(parent, printControlEnabled, currentPrintCount, currentPrintAttempts, maxPrintCount,
                                   confirmationRequired, credentialId, hostUserId, activeDate, expireDate, expireUsed,
                                   description, issueNumber, badgeTemplate, cardStamp, cardData, vorkaCode, preview,
                                   issueControlCount, printControlCount);
    });
}

void frmCredential::TSPrintObjectCallback(int32_t CredentialId, bool PrintSuccess, int CurrentPrintCount,
                                          int CurrentPrintAttempts)
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.TSPrintObjectCallback"));
    frame.run([&](core::Step& step) {
        step(1);
        // A result for another credential is dropped, so its counts cannot land in the boxes of
        // the one now in the editor.
        if (CredentialId != state().CredentialId) return;
        step(2);
        // The print count moves on success alone, while the attempts below are updated after a
        // failed print too.
        if (PrintSuccess) txtPrintCount->setText(QString::number(CurrentPrintCount));
        step(3);
        txtPrintAttempts->setText(QString::number(CurrentPrintAttempts));
    });
}
