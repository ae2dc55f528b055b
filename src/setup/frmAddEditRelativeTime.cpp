/*
 * Runs a single reusable dialog in which an interval choice decides whether a time editor or an
 * offset box is shown, and each change rebuilds the display text. AddShortcut and EditShortcut
 * first reset everything through StartState, then show the dialog modally. OK copies the controls
 * into the result members, while Cancel, Esc and the close button clear them. The caller reads
 * those members after the dialog has closed and before Unload, since a later instance starts with
 * an empty result.
 */
#include "setup/frmAddEditRelativeTime.h"

#include "core/Customization.h"
#include "core/Dates.h"
#include "core/ErrorFrame.h"
#include "core/FormUtils.h"
#include "core/HostAccess.h"
#include "core/Reports.h"
#include "platform/ui/Ui.h"
#include "platform/window/Window.h"
#include "setup/KeyPressRouting.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

using platform::window::placeTwips;
namespace RTI = mPublic::RelativeTimeInterval;

// A time of day is stored and shown with the 24-hour clock.
const QString TimeOfDayFormat = QStringLiteral("HH:mm");

// The widths of TSCredentialRelativetimes.OffsetOrTime and Display.
constexpr int OffsetLength = 50;
constexpr int DisplayLength = 100;

} // namespace

frmAddEditRelativeTime& frmAddEditRelativeTime::instance()
{
    if (!s_instance) {
        // The pointer is set before Form_Load runs, so isLoaded already answers true while the
        // dialog loads.
        s_instance = new frmAddEditRelativeTime;
        s_instance->Form_Load();
    }
    return *s_instance;
}

bool frmAddEditRelativeTime::isLoaded() { return !s_instance.isNull(); }

void frmAddEditRelativeTime::Unload()
{
    frmAddEditRelativeTime* w = s_instance.data();
    if (!w) return;
    // Cleared first, so isLoaded turns false at once and the next instance() builds a fresh dialog
    // even though this one still awaits deletion. deleteLater lets handlers of this dialog that
    // are still running finish before the object goes.
    s_instance = nullptr;
    w->Form_Unload();
    w->hide();
    w->deleteLater();
}

frmAddEditRelativeTime::frmAddEditRelativeTime()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    platform::window::useDesignFont(this);
    setObjectName(QStringLiteral("frmAddEditRelativeTime"));
    setWindowTitle(QStringLiteral("Relative Time Shortcut"));
    setFixedSize(platform::window::twipsToPixelsX(5520), platform::window::twipsToPixelsY(2160));

    lblInterval = new QLabel(QStringLiteral("Interval:"), this);
    lblInterval->setObjectName(QStringLiteral("lblInterval"));
    placeTwips(lblInterval, 180, 240, 900, 255);
    cmbInterval = new QComboBox(this);
    cmbInterval->setObjectName(QStringLiteral("cmbInterval"));
    placeTwips(cmbInterval, 1140, 180, 2400, 315);

    lblOffset = new QLabel(QStringLiteral("Offset:"), this);
    lblOffset->setObjectName(QStringLiteral("lblOffset"));
    placeTwips(lblOffset, 180, 720, 900, 255);
    // dtpTime and txtOffset take the same rectangle on purpose: only one of them is visible at a
    // time, as the interval decides.
    dtpTime = new QDateTimeEdit(this);
    dtpTime->setObjectName(QStringLiteral("dtpTime"));
    dtpTime->setDisplayFormat(TimeOfDayFormat);
    placeTwips(dtpTime, 1140, 660, 1200, 315);
    txtOffset = new QLineEdit(this);
    txtOffset->setObjectName(QStringLiteral("txtOffset"));
    txtOffset->setMaxLength(OffsetLength);
    placeTwips(txtOffset, 1140, 660, 1200, 315);

    lblDisplay = new QLabel(QStringLiteral("Display:"), this);
    lblDisplay->setObjectName(QStringLiteral("lblDisplay"));
    placeTwips(lblDisplay, 180, 1200, 900, 255);
    txtDisplay = new QLineEdit(this);
    txtDisplay->setObjectName(QStringLiteral("txtDisplay"));
    txtDisplay->setMaxLength(DisplayLength);
    placeTwips(txtDisplay, 1140, 1140, 2400, 315);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    placeTwips(OKButton, 3960, 180, 1215, 375);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setAutoDefault(false);
    placeTwips(CancelButton, 3960, 660, 1215, 375);
    cmdHelp = new QPushButton(QStringLiteral("&Help"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdHelp->setAutoDefault(false);
    placeTwips(cmdHelp, 3960, 1140, 1215, 375);

    Customization = new core::ScreenCustomization(this, QStringLiteral("frmAddEditRelativeTime"),
                                                  core::CustomizationFormId::frmAddEditRelativeTime);
    Customization->addLabel(lblInterval);
    Customization->addLabel(lblOffset);
    Customization->addLabel(lblDisplay);
    Customization->addControl(cmbInterval, true);
    Customization->addControl(dtpTime);
    Customization->addControl(txtOffset);
    Customization->addControl(txtDisplay);
    Customization->addControl(OKButton);
    Customization->addControl(CancelButton);
    Customization->addControl(cmdHelp);
    Customization->setCancelButton(CancelButton);

    // The filter sees typed characters before the line edit does, so a character it drops never
    // raises textChanged.
    setup::RouteKeyPress(txtOffset, [this](int16_t& key) { txtOffset_KeyPress(key); });
    connect(cmbInterval, &QComboBox::currentIndexChanged, this, [this]() { cmbInterval_Click(); });
    connect(dtpTime, &QDateTimeEdit::timeChanged, this, [this]() { Customization->command(dtpTime, [this]() { dtpTime_Change(); }); });
    connect(txtOffset, &QLineEdit::textChanged, this, [this]() { Customization->command(txtOffset, [this]() { txtOffset_Change(); }); });
    connect(OKButton, &QPushButton::clicked, this, [this]() { OKButton_Click(); });
    connect(CancelButton, &QPushButton::clicked, this, [this]() { CancelButton_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this]() { cmdHelp_Click(); });
}

void frmAddEditRelativeTime::Form_Load()
{
    Customization->LoadCustomResources(core::CustomizationFormId::frmAddEditRelativeTime);
    StartState();
}

void frmAddEditRelativeTime::Form_Unload() { Customization->ReleaseLocalizer(); }

// An m_Interval of -1 is what tells the caller that there is no result. m_IntervalName keeps its
// last text, so it has meaning only beside a valid m_Interval.
void frmAddEditRelativeTime::ClearResult()
{
    m_Interval = -1;
    m_OffsetORTime.clear();
    m_Display.clear();
}

// Runs on loading and again at the start of each add or edit, so nothing from an earlier use of
// the same instance carries over. Signals stay blocked while the controls are refilled; the last
// step then lets one interval change through to set the visible editor, the offset and the display
// text.
void frmAddEditRelativeTime::StartState()
{
    core::ErrorFrame frame(QStringLiteral("frmAddEditRelativeTime.Form_Load"));
    frame.run([&](core::Step& step) {
        step(1);
        ClearResult();
        txtOffset->setGeometry(dtpTime->geometry());
        {
            // Without the blocker, clearing would run txtOffset_Change and build a display text
            // from the interval of the previous use.
            const QSignalBlocker quietOffset(txtOffset);
            txtOffset->clear();
        }
        txtOffset->show();
        dtpTime->hide();
        txtDisplay->clear();
        {
            const QSignalBlocker quietTime(dtpTime);
            const QTime now = core::Now().time();
            // Seconds are dropped because the editor shows hours and minutes only: 14:37:52
            // becomes 14:37.
            dtpTime->setTime(QTime(now.hour(), now.minute()));
        }
        step(2);
        {
            // A combo box selects its first item by itself when filled from empty, which would run
            // cmbInterval_Click too early.
            const QSignalBlocker quiet(cmbInterval);
            cmbInterval->clear();
            // The codes must be consecutive and the messages numbered to match, since each name is
            // message 1777 plus its code. The code is kept as item data, so SelectedInterval does
            // not depend on list positions.
            for (int16_t code = RTI::RTI_TimeOfDay; code <= RTI::RTI_Years; ++code)
                cmbInterval->addItem(mPublic::GetResourceString(1777 + code), int(code));
            // Back to no selection, so that choosing index 0 below is a real change and emits
            // currentIndexChanged. If 0 were already current, nothing would run.
            cmbInterval->setCurrentIndex(-1);
        }
        step(3);
        cmbInterval->setCurrentIndex(0);   // the interval change runs
    });
}

int16_t frmAddEditRelativeTime::SelectedInterval() const
{
    return cmbInterval->currentIndex() < 0 ? int16_t(-1) : static_cast<int16_t>(cmbInterval->currentData().toInt());
}

// Swaps the visible editor and rebuilds the display text. An interval other than the time of day
// also resets the offset to 1, so a number typed earlier does not survive a change of interval.
void frmAddEditRelativeTime::cmbInterval_Click()
{
    if (cmbInterval->currentIndex() < 0) return;
    if (SelectedInterval() == RTI::RTI_TimeOfDay) {
        dtpTime->show();
        txtOffset->hide();
    } else {
        dtpTime->hide();
        txtOffset->show();
        // Blocked so that the display text is built once, by the call below, and not also through
        // txtOffset_Change.
        const QSignalBlocker quiet(txtOffset);
        txtOffset->setText(QStringLiteral("1"));
    }
    GenerateDisplay();
}

void frmAddEditRelativeTime::dtpTime_Change() { GenerateDisplay(); }

void frmAddEditRelativeTime::txtOffset_Change() { GenerateDisplay(); }

void frmAddEditRelativeTime::txtOffset_KeyPress(int16_t& KeyAscii) { mPublic::DigitsOnlyKeyFilter(KeyAscii); }

// Replaces whatever the display box holds, including text the operator typed there, so a custom
// text has to be entered last. An offset of " 3 " with an interval named "Days" gives "3 Days"; a
// time of day of 08:30 gives the interval's name followed by "(08:30)".
void frmAddEditRelativeTime::GenerateDisplay()
{
    if (cmbInterval->currentIndex() < 0) return;
    const QString name = cmbInterval->currentText();
    if (SelectedInterval() == RTI::RTI_TimeOfDay)
        txtDisplay->setText(name + QStringLiteral("(") + dtpTime->time().toString(TimeOfDayFormat) + QStringLiteral(")"));
    else
        txtDisplay->setText(core::TrimSpaces(txtOffset->text()) + QStringLiteral(" ") + name);
}

void frmAddEditRelativeTime::showModalOwnedBy(QWidget* Parent)
{
    winId();   // the window exists, so that its owner can be set
    platform::window::setOwner(this, Parent);
    ui::ShowModal(this);
}

void frmAddEditRelativeTime::AddShortcut(QWidget* Parent)
{
    StartState();
    showModalOwnedBy(Parent);
}

void frmAddEditRelativeTime::EditShortcut(QWidget* Parent, int16_t Interval, const QString& OffsetOrTime,
                                          const QString& Display)
{
    core::ErrorFrame frame(QStringLiteral("frmAddEditRelativeTime.EditShortcut"));
    const bool preset = frame.run([&](core::Step& step) {
        step(1);
        StartState();
        // If this changes the selection, cmbInterval_Click runs and writes an offset of 1, so the
        // stored offset has to be filled in afterwards.
        mPublic::SelectComboItemByData(*cmbInterval, Interval);
        step(2);
        if (Interval == RTI::RTI_TimeOfDay) {
            dtpTime->show();
            txtOffset->hide();
            dtpTime->setTime(QTime::fromString(OffsetOrTime, TimeOfDayFormat));
        } else {
            dtpTime->hide();
            txtOffset->show();
            txtOffset->setText(OffsetOrTime);
        }
        step(3);
        // Last of all, because setting the interval, time or offset regenerates this text and
        // would overwrite the stored one.
        txtDisplay->setText(Display);
    });
    // The dialog stays closed when the presets could not be filled in.
    if (preset) showModalOwnedBy(Parent);
}

void frmAddEditRelativeTime::OKButton_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmAddEditRelativeTime.OKButton_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        const int16_t interval = SelectedInterval();
        // A time of day needs no offset check, as the time editor always holds a time. On a failed
        // check the dialog stays open with the result still cleared, so the operator can correct
        // the entry.
        if (interval < 0 || txtDisplay->text().isEmpty() ||
            (interval != RTI::RTI_TimeOfDay && txtOffset->text().isEmpty())) {
            ui::MsgBox(mPublic::GetResourceString(3255), ui::vbExclamation);
            return;
        }
        step(2);
        hide();
        m_Interval = interval;
        m_IntervalName = cmbInterval->currentText();
        m_Display = txtDisplay->text();
        // A time of 7:05 is stored as "07:05", the same pattern EditShortcut parses; other
        // intervals store the offset text as it stands.
        m_OffsetORTime = interval == RTI::RTI_TimeOfDay ? dtpTime->time().toString(TimeOfDayFormat) : txtOffset->text();
    });
}

// Leaves m_Interval at -1, so the caller finds nothing to take.
void frmAddEditRelativeTime::CancelButton_Click()
{
    ClearResult();
    hide();
}

void frmAddEditRelativeTime::cmdHelp_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmAddEditRelativeTime.cmdHelp_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        core::Host().ShowHelp(253);
    });
}

// Esc answers like Cancel.
void frmAddEditRelativeTime::reject() { CancelButton_Click(); }

// The title bar's close button must clear the result as well, or values set earlier could pass for
// an answer. Accepting the event only hides the dialog; the instance lives on until Unload.
void frmAddEditRelativeTime::closeEvent(QCloseEvent* event)
{
    CancelButton_Click();
    event->accept();
}
