/*
 * Lets the user choose one source for an expiration date and hands the choice to the editor by
 * callback. Form_Load fills the lists once per instance; ShowForm then presets the controls for
 * the current editor. The two radio buttons switch between the date controls and the date field
 * list, and within the date controls the picker and the shortcut list displace each other.
 * txtDateOverlay covers the picker's date whenever that date is not the one that counts. OK,
 * Cancel, Esc, closing the window and the destruction of the editor's window all end in Unload.
 */
#include "lifecycle/frmSetExpirationDate.h"

#include "core/Customization.h"
#include "core/Dates.h"
#include "core/ErrorFrame.h"
#include "core/FormUtils.h"
#include "core/HostAccess.h"
#include "credential/CredentialEditorCallbacks.h"
#include "platform/ui/Ui.h"
#include "platform/window/Window.h"
#include "setup/UdfDefinitionsByType.h"
#include "setup/UdfTypes.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

namespace {
using platform::window::placeTwips;
}

frmSetExpirationDate& frmSetExpirationDate::instance()
{
    if (!s_instance) {
        s_instance = new frmSetExpirationDate;
        s_instance->Form_Load();
    }
    return *s_instance;
}

bool frmSetExpirationDate::isLoaded() { return !s_instance.isNull(); }

// Reached from the dialog's own handlers as well as from the destruction of the owner window, so
// it must tolerate being called twice: the pointer is cleared first and a second call returns at
// once. deleteLater keeps the object alive until the handler that called it has returned.
void frmSetExpirationDate::Unload()
{
    frmSetExpirationDate* w = s_instance.data();
    if (!w) return;
    s_instance = nullptr;
    w->Form_Unload();
    w->hide();
    w->deleteLater();
}

frmSetExpirationDate::frmSetExpirationDate()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    platform::window::useDesignFont(this);
    setObjectName(QStringLiteral("frmSetExpirationDate"));
    setWindowTitle(QStringLiteral("Set Expiration Date"));
    setModal(false);
    setFixedSize(platform::window::twipsToPixelsX(6240), platform::window::twipsToPixelsY(2640));

    Option1[0] = new QRadioButton(QStringLiteral("Expire on Date:"), this);
    Option1[0]->setObjectName(QStringLiteral("Option1_0"));
    placeTwips(Option1[0], 180, 240, 1800, 285);
    Option1[0]->setChecked(true);
    DTPicker1 = new QDateTimeEdit(this);
    DTPicker1->setObjectName(QStringLiteral("DTPicker1"));
    DTPicker1->setCalendarPopup(true);
    placeTwips(DTPicker1, 2040, 180, 2520, 330);
    // A disabled, empty edit field laid over the picker's date. It has no position here, since
    // ShowCover and EnableExpirationDateControls derive it from the picker.
    txtDateOverlay = new QLineEdit(this);
    txtDateOverlay->setObjectName(QStringLiteral("txtDateOverlay"));
    txtDateOverlay->setEnabled(false);
    txtDateOverlay->hide();
    cmbDateHelper = new QComboBox(this);
    cmbDateHelper->setObjectName(QStringLiteral("cmbDateHelper"));
    placeTwips(cmbDateHelper, 2040, 600, 2520, 315);

    Option1[1] = new QRadioButton(QStringLiteral("Expire on UDF Date:"), this);
    Option1[1]->setObjectName(QStringLiteral("Option1_1"));
    placeTwips(Option1[1], 180, 1140, 1800, 285);
    cmbUDF = new QComboBox(this);
    cmbUDF->setObjectName(QStringLiteral("cmbUDF"));
    placeTwips(cmbUDF, 2040, 1080, 2520, 315);
    lblWarning = new QLabel(QStringLiteral("Option Disabled: There are no UDFs of type Date defined."), this);
    lblWarning->setObjectName(QStringLiteral("lblWarning"));
    lblWarning->setWordWrap(true);
    placeTwips(lblWarning, 180, 1560, 4380, 480);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    placeTwips(OKButton, 4800, 180, 1215, 375);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setAutoDefault(false);
    placeTwips(CancelButton, 4800, 660, 1215, 375);
    cmdHelp = new QPushButton(QStringLiteral("&Help"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdHelp->setAutoDefault(false);
    placeTwips(cmdHelp, 4800, 1140, 1215, 375);

    Customization = new core::ScreenCustomization(this, QStringLiteral("frmSetExpirationDate"),
                                                  core::CustomizationFormId::frmSetExpirationDate);
    Customization->addControl(Option1[0]);
    Customization->addControl(Option1[1]);
    Customization->addControl(DTPicker1);
    Customization->addControl(cmbDateHelper, true);
    Customization->addControl(cmbUDF, true);
    Customization->addLabel(lblWarning);
    Customization->addControl(OKButton);
    Customization->addControl(CancelButton);
    Customization->addControl(cmdHelp);
    Customization->setCancelButton(CancelButton);

    // clicked is emitted for the user's action only, not for setChecked, so the presets in
    // ShowForm do not run Option1_Click.
    for (int i = 0; i < 2; ++i) connect(Option1[i], &QRadioButton::clicked, this, [this, i]() { Option1_Click(i); });
    // Unlike clicked, this signal also follows changes made by code. ShowForm relies on that to
    // bring up the cover, and the handler has to ignore an index of -1.
    connect(cmbDateHelper, &QComboBox::currentIndexChanged, this, [this]() { cmbDateHelper_Click(); });
    connect(DTPicker1, &QDateTimeEdit::dateTimeChanged, this, [this]() { DTPicker1_Change(); });
    connect(OKButton, &QPushButton::clicked, this, [this]() { OKButton_Click(); });
    connect(CancelButton, &QPushButton::clicked, this, [this]() { CancelButton_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this]() { cmdHelp_Click(); });
}

void frmSetExpirationDate::Form_Load()
{
    Customization->LoadCustomResources(core::CustomizationFormId::frmSetExpirationDate);
    InitDatePicker();
    LoadUDFCombo();
}

void frmSetExpirationDate::Form_Unload() { Customization->ReleaseLocalizer(); }

void frmSetExpirationDate::InitDatePicker()
{
    core::ErrorFrame frame(QStringLiteral("frmSetExpirationDate.InitDatePicker"));
    frame.run([&](core::Step& step) {
        step(1);
        DTPicker1->setDisplayFormat(core::ToQtDateTimeFormat(mPublic::GetDateFormat(false)));
        step(2);
        mPublic::LoadRelativeTimeShortCutsCombo(*cmbDateHelper);
    });
}

// Each entry shows the field's caption and carries its FieldNo as data, which is what ShowForm
// selects by and OKButton_Click sends back. When no date fields are defined, the second option and
// its list are disabled and the warning explains why.
void frmSetExpirationDate::LoadUDFCombo()
{
    core::ErrorFrame frame(QStringLiteral("frmSetExpirationDate.LoadUDFCombo"));
    frame.run([&](core::Step& step) {
        step(1);
        cmbUDF->clear();
        for (const setup::UdfDefinition& field : setup::UdfDefinitionsOfType(setup::UDFT_Date))
            cmbUDF->addItem(field.Caption, field.FieldNo);
        step(2);
        const bool any = cmbUDF->count() > 0;
        if (any) cmbUDF->setCurrentIndex(0);
        cmbUDF->setEnabled(any);
        Option1[1]->setEnabled(any);
        lblWarning->setVisible(!any);
    });
}

// Sets the date without running DTPicker1_Change, which would take the new value for a user's
// edit, clear the shortcut and lift the cover.
void frmSetExpirationDate::setPickerQuietly(const QDateTime& value)
{
    const QSignalBlocker quiet(DTPicker1);
    DTPicker1->setDateTime(value);
}

void frmSetExpirationDate::ShowForm(CredentialEditorCallbacks* Parent_, const QDateTime& ExpireDate, int16_t ExpireUDF,
                                    bool IsTemplate, int16_t Interval, const QString& OffsetOrTime)
{
    core::ErrorFrame frame(QStringLiteral("frmSetExpirationDate.ShowForm"));
    frame.run([&](core::Step& step) {
        step(1);
        Parent = Parent_;
        // Must be set before a shortcut is selected below, because that selection runs
        // cmbDateHelper_Click, which decides by this flag whether to cover the picker or to write
        // a date into it.
        m_IsTemplate = IsTemplate;
        QWidget* owner = Parent ? Parent->hwnd() : nullptr;
        // The open dialog may be handed from one editor to another. The old window is disconnected
        // so that its destruction no longer closes a dialog that now serves someone else, and
        // showing it again for the same window adds no second connection.
        if (owner != parentWindow_) {
            if (parentWindow_) disconnect(parentWindow_, nullptr, this, nullptr);
            parentWindow_ = owner;
            // The dialog answers its editor only: when the editor's window goes, the dialog goes too.
            if (owner) connect(owner, &QObject::destroyed, this, []() { Unload(); });
        }
        step(2);
        if (ExpireUDF == 0) Option1[0]->setChecked(true);
        else if (ExpireUDF > 0) Option1[1]->setChecked(true);
        step(3);
        setPickerQuietly(ExpireDate);
        step(4);
        if (ExpireUDF <= 0) {
            // Has to come before the shortcut is selected, since it clears the shortcut list.
            // Going through -1 also makes the selection below a real change when the same shortcut
            // was chosen before, so the handler runs again and puts the cover back.
            EnableExpirationDateControls(true);
            if (cmbUDF->count() > 0) cmbUDF->setCurrentIndex(0);
            cmbUDF->setEnabled(false);
            // For example, a template with Interval 5 gets the matching shortcut selected and the
            // picker covered. With Interval 0, or for anything but a template, the date in the
            // picker stands alone.
            if (Interval > 0 && IsTemplate)
                mPublic::SelectComboItemByData(*cmbDateHelper, mPublic::GetRelativeTimeShortcutIndex(Interval, OffsetOrTime));
        } else {
            step(5);
            EnableExpirationDateControls(false);
            cmbUDF->setEnabled(true);
            mPublic::SelectComboItemByData(*cmbUDF, ExpireUDF);
        }
        step(6);
        winId();   // the window exists, so that its owner can be set
        platform::window::setOwner(this, owner);
        show();
        activateWindow();
    });
}

// Measures the picker anew on each call, so the cover follows it wherever it has been placed. With
// the picker 2520 twips wide the cover takes 2285 and leaves 235 for the drop-down button. After a
// template shortcut the picker is still enabled, so the user can open the calendar there and
// return to a fixed date.
void frmSetExpirationDate::ShowCover()
{
    const QRect picker = platform::window::geometryTwips(DTPicker1);
    placeTwips(txtDateOverlay, picker.x(), picker.y(), picker.width() - CoverShortfallTwips, picker.height());
    txtDateOverlay->show();
    txtDateOverlay->raise();
}

void frmSetExpirationDate::HideCover()
{
    txtDateOverlay->lower();
    txtDateOverlay->hide();
}

// Both directions clear the shortcut, so a caller that wants one selected must do it afterwards.
// Clearing runs cmbDateHelper_Click, which returns at once on -1. When disabling, the cover hides
// the date as well, so that it is not mistaken for the expiration in force.
void frmSetExpirationDate::EnableExpirationDateControls(bool enable)
{
    core::ErrorFrame frame(QStringLiteral("frmSetExpirationDate.EnableExpirationDateControls"));
    frame.run([&](core::Step& step) {
        step(1);
        const QRect picker = platform::window::geometryTwips(DTPicker1);
        placeTwips(txtDateOverlay, picker.x(), picker.y(), picker.width() - CoverShortfallTwips, picker.height());
        step(2);
        if (enable) {
            HideCover();
            DTPicker1->setEnabled(true);
            cmbDateHelper->setEnabled(true);
            cmbDateHelper->setCurrentIndex(-1);
        } else {
            step(3);
            ShowCover();
            DTPicker1->setEnabled(false);
            cmbDateHelper->setCurrentIndex(-1);
            cmbDateHelper->setEnabled(false);
        }
    });
}

// Goes by the button that is checked, not by the index passed in. Clicking "Expire on Date:"
// clears a chosen shortcut even if that option was already on.
void frmSetExpirationDate::Option1_Click(int)
{
    const bool onDate = Option1[0]->isChecked();
    EnableExpirationDateControls(onDate);
    cmbUDF->setEnabled(!onDate);
}

void frmSetExpirationDate::cmbDateHelper_Click()
{
    if (cmbDateHelper->currentIndex() < 0) return;
    // A template keeps the shortcut itself as its answer, so no date is worked out here; the
    // picker's date is covered because it does not apply.
    if (m_IsTemplate) {
        ShowCover();
        return;
    }
    // The shortcut is turned into a date at once. The picker's signal is blocked, as
    // DTPicker1_Change would otherwise clear the shortcut the user has just chosen.
    const QSignalBlocker quiet(DTPicker1);
    mPublic::ApplyDateHelperToPicker(static_cast<int16_t>(cmbDateHelper->currentData().toInt()), *DTPicker1);
}

// A date entered by hand replaces the shortcut: the list is emptied of its selection and the cover
// lifted, so that OK sends the date now visible. The list's own signal is blocked, since clearing
// it here is not a user's choice.
void frmSetExpirationDate::DTPicker1_Change()
{
    {
        const QSignalBlocker quiet(cmbDateHelper);
        cmbDateHelper->setCurrentIndex(-1);
    }
    HideCover();
}

// Sends one of three answers. A fixed date goes as text with field number 0 and interval 0; a
// template's shortcut as its display text with its interval and offset; a date field as its number
// and caption, with the picker's text still in the first argument. Without a Parent nothing is
// sent and the dialog stays open.
void frmSetExpirationDate::OKButton_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmSetExpirationDate.OKButton_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        if (!Parent) return;
        // Built with GetDateFormat(true), whereas the picker displays GetDateFormat(false), so the
        // text sent may differ from the one on screen.
        const QString pickerText = DTPicker1->dateTime().toString(core::ToQtDateTimeFormat(mPublic::GetDateFormat(true)));
        if (Option1[0]->isChecked()) {
            step(2);
            if (m_IsTemplate && cmbDateHelper->currentIndex() >= 0) {
                int16_t interval = -1;
                QString name, offset, display;
                mPublic::GetRelativeTimeShortcutInfo(static_cast<int16_t>(cmbDateHelper->currentData().toInt()), interval,
                                                     name, offset, display);
                Parent->ExpirationDateCallback(display, 0, QString(), interval, offset);
            } else {
                Parent->ExpirationDateCallback(pickerText, 0, QString(), 0, QString());
            }
        } else {
            step(3);
            // Returns before the callback and before Unload, so the user can still choose the
            // other option.
            if (cmbUDF->count() == 0 || cmbUDF->currentIndex() < 0) {
                ui::MsgBox(QStringLiteral("No DATE UDFs in list"), ui::vbExclamation);
                return;
            }
            Parent->ExpirationDateCallback(pickerText, static_cast<int16_t>(cmbUDF->currentData().toInt()),
                                           cmbUDF->currentText(), 0, QString());
        }
        step(4);
        // Comes last because the callback's arguments are read from the controls; the editor has
        // its answer before the dialog goes.
        Unload();
    });
}

void frmSetExpirationDate::CancelButton_Click() { Unload(); }

void frmSetExpirationDate::cmdHelp_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmSetExpirationDate.cmdHelp_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        core::Host().ShowHelp(248);
    });
}

// Esc answers like Cancel.
void frmSetExpirationDate::reject() { CancelButton_Click(); }

// The comparison keeps a late close event, arriving at an instance that is already unloaded, from
// unloading a newer dialog that has taken its place.
void frmSetExpirationDate::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (s_instance == this) Unload();
}
