/*
 * Runs one shared modal dialog whose public variables are both its input and its result. ShowModal
 * copies the variables into the controls, and while the dialog is open only the controls change.
 * OK copies the controls back into the variables, whereas Cancel leaves the entry as it was given.
 * Both record their answer in m_Action and merely hide the dialog, so the variables outlive the
 * showing until Unload drops the instance. Issue number 1 is treated apart throughout: its reason
 * is displayed as plain text and never read back.
 */
#include "lifecycle/frmReIssueCredential.h"

#include "core/Customization.h"
#include "core/ErrorFrame.h"
#include "core/FormUtils.h"
#include "core/Reports.h"
#include "platform/ui/Ui.h"
#include "platform/window/Window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>

namespace {
using platform::window::placeTwips;

// A site leaves the reasons it does not use named "<reserved …>".
bool isReservedReason(const QString& text) { return text.left(9).toLower() == QStringLiteral("<reserved"); }
} // namespace

// The pointer is set before Form_Load runs, so a call to instance() made while loading finds this
// dialog instead of building a second one. After Unload the next call creates a fresh dialog, with
// its variables back at their defaults.
frmReIssueCredential& frmReIssueCredential::instance()
{
    if (!s_instance) {
        s_instance = new frmReIssueCredential;
        s_instance->Form_Load();
    }
    return *s_instance;
}

bool frmReIssueCredential::isLoaded() { return !s_instance.isNull(); }

// Clears the shared pointer first, so that isLoaded() already answers false while the form goes
// away. Deletion is left to the event loop, because the dialog may still have a handler or event
// of its own running. Without a loaded dialog the call does nothing.
void frmReIssueCredential::Unload()
{
    frmReIssueCredential* w = s_instance.data();
    if (!w) return;
    s_instance = nullptr;
    w->Form_Unload();
    w->hide();
    w->deleteLater();
}

frmReIssueCredential::frmReIssueCredential()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    platform::window::useDesignFont(this);
    setObjectName(QStringLiteral("frmReIssueCredential"));
    setWindowTitle(QStringLiteral("Reissue Credential"));
    setFixedSize(platform::window::twipsToPixelsX(5280), platform::window::twipsToPixelsY(3600));

    auto label = [this](const char* name, const QString& text, int left, int top, int width) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        placeTwips(l, left, top, width, 255);
        return l;
    };
    lblDateCaption = label("lblDateCaption", QStringLiteral("Date:"), 180, 240, 900);
    lblDate = label("lblDate", QString(), 1140, 240, 2400);
    lblIssueNumber = label("lblIssueNumber", QStringLiteral("Issue #:"), 180, 660, 900);
    txtIssueNumber = new QLineEdit(this);
    txtIssueNumber->setObjectName(QStringLiteral("txtIssueNumber"));
    txtIssueNumber->setEnabled(false);
    placeTwips(txtIssueNumber, 1140, 600, 900, 315);
    lblReason = label("lblReason", QStringLiteral("Reason:"), 180, 1080, 900);
    cmbReason = new QComboBox(this);
    cmbReason->setObjectName(QStringLiteral("cmbReason"));
    placeTwips(cmbReason, 1140, 1020, 2520, 315);
    // Stands in for the reason list on the first issue. It gets no position here because Form_Load
    // lays it exactly over cmbReason.
    cmbReasonReadOnly = new QLineEdit(this);
    cmbReasonReadOnly->setObjectName(QStringLiteral("cmbReasonReadOnly"));
    cmbReasonReadOnly->setEnabled(false);
    cmbReasonReadOnly->hide();
    lblComment = label("lblComment", QStringLiteral("Comment:"), 180, 1500, 900);
    txtComment = new QPlainTextEdit(this);
    txtComment->setObjectName(QStringLiteral("txtComment"));
    placeTwips(txtComment, 1140, 1440, 3900, 1380);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    placeTwips(OKButton, 2460, 3000, 1215, 375);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    // Without this the button would take over Enter from OK whenever it has the focus, as push
    // buttons in a QDialog do by default.
    CancelButton->setAutoDefault(false);
    placeTwips(CancelButton, 3825, 3000, 1215, 375);

    Customization = new core::ScreenCustomization(this, QStringLiteral("frmReIssueCredential"),
                                                  core::CustomizationFormId::frmReIssueCredential);
    for (QLabel* l : {lblDateCaption, lblDate, lblIssueNumber, lblReason, lblComment}) Customization->addLabel(l);
    Customization->addControl(cmbReason, true);
    Customization->addControl(txtComment);
    Customization->addControl(OKButton);
    Customization->addControl(CancelButton);
    Customization->setCancelButton(CancelButton);

    connect(OKButton, &QPushButton::clicked, this, [this]() { OKButton_Click(); });
    connect(CancelButton, &QPushButton::clicked, this, [this]() { CancelButton_Click(); });
    connect(txtComment, &QPlainTextEdit::textChanged, this, [this]() { txtComment_Change(); });
}

void frmReIssueCredential::Form_Load()
{
    Customization->LoadCustomResources(core::CustomizationFormId::frmReIssueCredential);
    cmbReasonReadOnly->setGeometry(cmbReason->geometry());
    LoadReasons();
}

void frmReIssueCredential::Form_Unload() { Customization->ReleaseLocalizer(); }

// Fills the list from two ranges of resource strings. The three from 656 to 658 are added
// unconditionally; the seven from 3050 to 3056 only when they are neither empty nor reserved, so
// the list ends up with three to ten entries. The reserved test compares the first nine characters
// without regard to case: "<Reserved 4>" is left out, "Reserved badge" is kept.
void frmReIssueCredential::LoadReasons()
{
    core::ErrorFrame frame(QStringLiteral("frmReIssueCredential.LoadReasons"));
    frame.run([&](core::Step& step) {
        step(1);
        cmbReason->clear();
        for (int32_t id = 656; id <= 658; ++id) cmbReason->addItem(mPublic::GetResourceString(id));
        step(2);
        for (int32_t id = 3050; id <= 3056; ++id) {
            const QString text = mPublic::GetResourceString(id);
            if (!text.isEmpty() && !isReservedReason(text)) cmbReason->addItem(text);
        }
        step(3);
        if (cmbReason->count() > 0) cmbReason->setCurrentIndex(0);
    });
}

// The variables the caller has set, shown.
void frmReIssueCredential::ShowEntry()
{
    core::ErrorFrame frame(QStringLiteral("frmReIssueCredential.Form_Load"));
    frame.run([&](core::Step& step) {
        step(4);
        txtIssueNumber->setText(QString::number(m_IssueNumber));
        // Cut before it is set, so an overlong comment from the caller never reaches the limit
        // check in txtComment_Change.
        txtComment->setPlainText(m_Comment.left(MaxCommentLength));
        lblDate->setText(m_Date);
        if (m_IssueNumber == 1) {
            step(5);
            // The reason of the first issue is not edited.
            cmbReason->setEnabled(false);
            cmbReason->hide();
            // Shown as given, so the first issue's reason need not be among the entries of the
            // list.
            cmbReasonReadOnly->setText(m_Reason);
            cmbReasonReadOnly->show();
        } else {
            step(6);
            mPublic::SelectListItemByText(*cmbReason, m_Reason);
            cmbReason->setEnabled(!m_Readonly);
            cmbReason->show();
            cmbReasonReadOnly->hide();
        }
        step(7);
        // Applies to the first issue as well: its reason is locked, but its comment can be edited
        // unless the dialog is view only.
        txtComment->setEnabled(!m_Readonly);
    });
}

void frmReIssueCredential::ShowModal(QWidget* owner)
{
    ShowEntry();
    winId();   // the window exists, so that its owner can be set
    platform::window::setOwner(this, owner);
    ui::ShowModal(this);
}

// QPlainTextEdit has no length limit of its own, so the text is cut after each change. The cut
// falls at the end of the text, not at the cursor: pasting 10 characters into the middle of 1020
// gives 1030, and the last 7 of the old text are lost. Signals are blocked because setPlainText
// would otherwise call this method again, and the cursor is moved because setPlainText puts it
// back at the start.
void frmReIssueCredential::txtComment_Change()
{
    const QString text = txtComment->toPlainText();
    if (text.size() <= MaxCommentLength) return;
    const QSignalBlocker quiet(txtComment);
    txtComment->setPlainText(text.left(MaxCommentLength));
    txtComment->moveCursor(QTextCursor::End);
}

void frmReIssueCredential::OKButton_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmReIssueCredential.OKButton_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        if (m_IssueNumber != 1) {
            step(2);
            // Without a selected reason the dialog stays open, and neither m_Action nor any of the
            // entry's variables has been changed yet.
            if (cmbReason->currentIndex() < 0) {
                ui::MsgBox(mPublic::GetResourceString(2670), ui::vbExclamation);
                return;
            }
            m_Reason = cmbReason->currentText();
        }
        step(3);
        m_Action = QStringLiteral("OK");
        m_Comment = txtComment->toPlainText();
        m_Date = lblDate->text();
        hide();
    });
}

// Shared by the Cancel button, Esc and the title bar's close button. Only m_Action changes, so
// edits made in the controls are dropped.
void frmReIssueCredential::CancelButton_Click()
{
    m_Action = QStringLiteral("CANCEL");
    hide();
}

// Esc answers like Cancel.
void frmReIssueCredential::reject() { CancelButton_Click(); }

// Hiding a widget sends no close event, so the hide() in OKButton_Click does not come through here
// and turn "OK" into "CANCEL".
void frmReIssueCredential::closeEvent(QCloseEvent* event)
{
    CancelButton_Click();
    event->accept();
}
