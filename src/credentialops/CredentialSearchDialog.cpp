/*
 * Builds the common window of the credential searches, switches its input boxes, takes codes from
 * the card reader and fills the result list from a query. The constructor makes the widgets and
 * connects their signals; a derived dialog then registers its controls, calls loadCommon and runs
 * its searches through listCredentials. Choosing an option enables its box and, for the VORKA box,
 * opens the reader's port, after which a card read lands in that box. unloadCommon closes the port
 * again. Resizing has no effect on the layout until loaded_ is set, which is left to the derived
 * dialog.
 */
#include "credentialops/CredentialSearchDialog.h"

#include "core/Customization.h"
#include "core/ErrorFrame.h"
#include "core/FormUtils.h"
#include "core/HostAccess.h"
#include "core/Permissions.h"
#include "core/Preferences.h"
#include "credentialops/CredentialResultList.h"
#include "hostapi/EnrollmentStation.h"
#include "hostapi/OutsideObjects.h"
#include "platform/controls/ListView.h"
#include "platform/ui/Ui.h"
#include "platform/window/Window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace credentialops {

// CustomizeWindowHint turns off the default title bar buttons, so the flags listed here are the
// full set and there is no maximise button. The child widgets get the dialog as parent and are
// deleted with it by Qt.
CredentialSearchDialog::CredentialSearchDialog(const QString& name, const QString& windowName, int32_t formId,
                                               const Limits& limits)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::WindowMinimizeButtonHint),
      windowName_(windowName), formId_(formId), limits_(limits)
{
    platform::window::useDesignFont(this);
    setObjectName(name);
    setModal(false);
    for (int i = 0; i < 4; ++i) {
        optFindMethod[size_t(i)] = new QRadioButton(this);
        optFindMethod[size_t(i)]->setObjectName(QStringLiteral("optFindMethod_%1").arg(i));
    }
    // The filter installed here brings the key presses of these boxes to eventFilter. A derived
    // dialog that answers its own box from boxOf(3) has to install the filter on it too, or the
    // digit rule there does not apply.
    auto box = [this](const char* objectName) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(objectName));
        edit->installEventFilter(this);
        return edit;
    };
    txtCardNumber = box("txtCardNumber");
    txtCardNumber->setMaxLength(50);
    txtVorkaCode = box("txtVorkaCode");
    txtVorkaCode->setMaxLength(16);
    txtPINCode = box("txtPINCode");
    Label2 = new QLabel(QStringLiteral("Enter or present credential"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    for (int i = 0; i < 2; ++i) {
        SSPanel1[size_t(i)] = new QLabel(this);
        SSPanel1[size_t(i)]->setObjectName(QStringLiteral("SSPanel1_%1").arg(i));
        SSPanel1[size_t(i)]->setFrameShape(QFrame::Panel);
        SSPanel1[size_t(i)]->setFrameShadow(QFrame::Raised);
    }
    lvwCredentials = new controls::ListView(this);
    lvwCredentials->setObjectName(QStringLiteral("lvwCredentials"));
    lvwCredentials->setMultiSelect(true);
    InitCredentialResultList(*lvwCredentials, false);
    auto button = [this](const char* objectName, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(objectName));
        // A push button in a dialog is auto-default unless told otherwise and would take over
        // Enter when focused; switched off, Enter stays with cmdOk.
        b->setAutoDefault(false);
        return b;
    };
    cmdOk = button("cmdOk", QStringLiteral("&Find"));
    cmdOk->setDefault(true);
    cmdHelp = button("cmdHelp", QStringLiteral("&Help"));
    cmdCancel = button("cmdCancel", QStringLiteral("Close"));

    EnrollmentStation1 = hostapi::CreateObject<hostapi::EnrollmentStation>();
    // A station may have no widget. The signals below are connected to the station object itself,
    // so they do not depend on this.
    if (QWidget* station = EnrollmentStation1->widget()) {
        station->setParent(this);
        station->setObjectName(QStringLiteral("EnrollmentStation1"));
    }
    connect(EnrollmentStation1.get(), &hostapi::EnrollmentStation::CardData, this,
            [this](const QString& code) { EnrollmentStation1_CardData(code); });
    connect(EnrollmentStation1.get(), &hostapi::EnrollmentStation::PortAddressChanged, this,
            [this](int16_t port) { EnrollmentStation1_PortAddressChanged(port); });
    // clicked comes from the user, not from setChecked, so the setChecked in optFindMethod_Click
    // does not call the handler a second time.
    for (int i = 0; i < 4; ++i)
        connect(optFindMethod[size_t(i)], &QRadioButton::clicked, this, [this, i] { optFindMethod_Click(i); });
    connect(lvwCredentials, &controls::ListView::ColumnClick, this,
            [this](controls::ColumnHeader column) { SortOnColumnClick(*lvwCredentials, column.SubItemIndex()); });

    Customization = new core::ScreenCustomization(this, windowName_, formId_);
}

void CredentialSearchDialog::registerControls(std::initializer_list<QWidget*> controls, std::initializer_list<QWidget*> labels)
{
    for (QWidget* c : controls) Customization->addControl(c);
    for (QWidget* l : labels) Customization->addLabel(l);
    Customization->setCancelButton(cmdCancel);
}

// Option 3 has no box at this level. Callers must expect null: optFindMethod_Click skips it, and
// in eventFilter null matches no watched object.
QLineEdit* CredentialSearchDialog::boxOf(int option) const
{
    switch (option) {
    case 0: return txtCardNumber;
    case 1: return txtVorkaCode;
    case 2: return txtPINCode;
    default: return nullptr;
    }
}

// Gives -1 while no option is checked, so the result must be tested before it is used as an index.
int CredentialSearchDialog::chosenOption() const
{
    for (int i = 0; i < 4; ++i)
        if (optFindMethod[size_t(i)]->isChecked()) return i;
    return -1;
}

// The size is read last and becomes the lower limit for keptAtMinimum, so the derived dialog must
// have set its intended size before this call.
void CredentialSearchDialog::loadCommon()
{
    Customization->LoadCustomResources(formId_);
    InitCredentialResultList(*lvwCredentials, true);
    minWidth_ = width();
    minHeight_ = height();
}

void CredentialSearchDialog::unloadCommon()
{
    // An error from closing the port is dropped, so that the customisation is still released.
    core::IgnoreErrors([this] { EnrollmentStation1->ClosePort(); });
    Customization->ReleaseLocalizer();
}

void CredentialSearchDialog::optFindMethod_Click(int Index)
{
    core::ErrorFrame frame(windowName_ + QStringLiteral(".optFindMethod_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        // Needed when the method is called from code and not by a click: the radio button then
        // follows the box that is enabled.
        if (!optFindMethod[size_t(Index)]->isChecked()) optFindMethod[size_t(Index)]->setChecked(true);
        for (int i = 0; i < 4; ++i) {
            QLineEdit* box = boxOf(i);
            if (!box) continue;
            const bool on = i == Index;
            box->setEnabled(on);
            QPalette palette = box->palette();
            // The colour comes from the application's palette and not from the box, so a box that
            // was greyed gets its normal background back when its option is chosen again.
            palette.setColor(QPalette::Base, QApplication::palette().color(on ? QPalette::Base : QPalette::Button));
            box->setPalette(palette);
        }
        step(2);
        // Options other than 1 leave here and do not touch the port. A stored port of 0 or less
        // opens nothing, and the code can still be typed.
        if (!txtVorkaCode->isEnabled()) return;
        int16_t port = mPublic::GetEnrollmentStationPortAddress();
        step(3);
        if (port > 0) EnrollmentStation1->OpenPort(port);
    });
}

void CredentialSearchDialog::EnrollmentStation1_CardData(const QString& code)
{
    core::ErrorFrame frame(windowName_ + QStringLiteral(".EnrollmentStation1_CardData"));
    frame.run([&](core::Step&) { txtVorkaCode->setText(code); });
}

void CredentialSearchDialog::EnrollmentStation1_PortAddressChanged(int16_t port)
{
    core::ErrorFrame frame(windowName_ + QStringLiteral(".EnrollmentStation1_PortAddressChanged"));
    frame.run([&](core::Step&) { mPublic::SaveEnrollmentStationPortAddress(port); });
}

// Applies the key rules before the box sees the key; returning true swallows it. The card number
// box is not covered. Ctrl combinations, Enter, Tab and Escape skip the rules, so shortcuts, the
// default button and moving the focus keep working.
bool CredentialSearchDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == txtVorkaCode || watched == txtPINCode || watched == boxOf(3))) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString typed = key->text();
        const bool character = typed.size() == 1 && !key->modifiers().testFlag(Qt::ControlModifier) &&
                               typed.at(0).unicode() >= 8 && key->key() != Qt::Key_Escape && key->key() != Qt::Key_Return &&
                               key->key() != Qt::Key_Enter && key->key() != Qt::Key_Tab;
        if (character) {
            auto* box = static_cast<QLineEdit*>(watched);
            int16_t ascii = int16_t(typed.at(0).unicode());
            const bool digitsOnly = box != txtPINCode || limits_.pinDigitsOnly;
            // The filter changes ascii in place, and 0 means the key is refused. For another
            // result the original key event goes on to the box.
            if (digitsOnly) mPublic::DigitsOnlyKeyFilter(ascii);
            if (ascii == 0) return true;
            const int limit = box == txtVorkaCode ? limits_.vorkaKeys : box == txtPINCode ? limits_.pinKeys : 0;
            // Selected text is about to be replaced and so does not count. With a limit of 16 and
            // 16 characters in the box a further digit is refused, but with 3 of them selected 16
            // - 3 = 13 and it is let through.
            if (limit > 0 && ascii != 8 && box->text().size() - box->selectedText().size() >= limit) {
                QApplication::beep();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The condition's text goes into the statement as it stands, so typed input belongs in values, as
// bound parameters, and not in sql.
QString CredentialSearchDialog::ResultStatement(const Condition& condition)
{
    return QStringLiteral("select * from UserCredentials where ") + condition.sql;
}

int32_t CredentialSearchDialog::listCredentials(const QString& frameName, const std::function<Condition()>& where,
                                                bool checkAccess)
{
    ui::MousePointerGuard pointer(ui::vbHourglass);
    int32_t count = 0;
    core::ErrorFrame frame(frameName);
    frame.run([&](core::Step& step) {
        step(1);
        // Called inside the frame, so an error while building the condition is reported under
        // frameName like one from the query, and the count is then 0.
        const Condition condition = where();
        step(2);
        adodb::Recordset rs = core::DB().Execute(ResultStatement(condition), condition.values);
        step(3);
        for (; !rs.EOF_(); rs.MoveNext()) {
            // Counted before the access check, so the result includes rows passed on as denied. An
            // owner of 0 is denied without a lookup, one above 0 is looked up, and a negative one
            // is not denied.
            ++count;
            // An owner outside the operator's person groups, or none at all (id 0), is not shown.
            const int32_t owner = rs.Fields(QStringLiteral("HostUserId")).toInt();
            const bool denied = checkAccess && (owner == 0 || (owner > 0 && !mPublic::IsPersonAllowed(owner)));
            AddCredentialResultRow(*lvwCredentials, rs, denied);
        }
        rs.Close();
    });
    return count;
}

void CredentialSearchDialog::closeEvent(QCloseEvent* event)
{
    event->accept();
    unloadThis();
}

// QDialog's own reject would just hide the window; this sends Escape through the unload.
void CredentialSearchDialog::reject() { unloadThis(); }

bool CredentialSearchDialog::keptAtMinimum()
{
    bool kept = false;
    if (width() < minWidth_) {
        resize(minWidth_, height());
        kept = true;
    }
    if (height() < minHeight_) {
        resize(width(), minHeight_);
        kept = true;
    }
    return kept;
}

// The list keeps its position and the same gap left and right. In a window 600 wide with the list
// at x = 10, it becomes 580 wide and ends at 590, so a button 75 wide moves to x = 515. The + 1 is
// needed because QRect's right and bottom lie one pixel inside the edge.
void CredentialSearchDialog::layoutResults(std::initializer_list<QPushButton*> buttons)
{
    const int margin = platform::window::twipsToPixelsY(100);
    const int left = lvwCredentials->x();
    const int panelBottom = SSPanel1[0]->geometry().bottom() + 1;
    lvwCredentials->setGeometry(left, lvwCredentials->y(), width() - 2 * left, height() - panelBottom - margin);
    const int right = lvwCredentials->geometry().right() + 1;
    for (QPushButton* b : buttons) b->move(right - b->width(), b->y());
}

void CredentialSearchDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (!loaded_ || isMinimized()) return;
    // A correction resizes the window and so brings a resize event of its own, which does the
    // layout at the permitted size.
    if (keptAtMinimum()) return;
    Form_Resize();
}

} // namespace credentialops
