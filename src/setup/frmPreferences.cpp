/*
 * Builds the settings dialog, fills it from the database and writes it back when OK is pressed.
 * ShowPreferences drives one opening: instance() creates the window and loads it, the modal loop
 * runs, and Unload releases it. Edits live only in the controls until OKButton_Click checks the
 * print maximum, hides the window and calls SavePreferences, so saving has to come before Unload.
 * The focus checks only warn; they hold nothing back. The shared s_instance pointer tells whether
 * the dialog is loaded and keeps the closing paths from unloading it twice.
 */
#include "setup/frmPreferences.h"

#include "core/Customization.h"
#include "core/ErrorFrame.h"
#include "core/FormUtils.h"
#include "core/HostAccess.h"
#include "core/Preferences.h"
#include "platform/controls/ListView.h"
#include "platform/ui/Ui.h"
#include "platform/window/Window.h"
#include "setup/KeyPressRouting.h"
#include "setup/UdfDefinitionsByType.h"
#include "setup/UdfTypes.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

namespace {

using platform::window::placeTwips;

// The two names are keys of stored rows: changing one leaves the value saved under the old name
// unread. The size goes through LoadPreference and SavePreference, the parse field through queries
// of its own on TSPreferences that ignore case.
const QString QuickFindQuerySizeName = QStringLiteral("QuickFindQuerySize");
const QString AutoUDFNameParseName = QStringLiteral("AutoUDFNameParse");
const QString RangeErrorTitle = QStringLiteral("Range Error");
// The limits 5 and 50 stand here, in lblQuerySizeRange and as literals in
// txtQuickFindQuerySize_LostFocus; the three have to change together.
const QString QuerySizeRangeText = QStringLiteral("Quick Find Query Size must be between 5 and 50.");
// Shown for two different limits: leaving the box warns outside 0 to 9999, OK refuses what a
// 16-bit column cannot hold. So 12000 draws the warning but can be saved, while 40000 is refused.
const QString PrintMaxRangeText = QStringLiteral("Maximum print value must be between 0 (unlimited) and 9999.");

// The print maximum is kept in a 16-bit column.
constexpr double PrintMaxStorable = 32767;

// The two number boxes take digits only; Backspace is dropped with the rest, Delete still edits.
void digitsOnlyNoBackspace(int16_t& key)
{
    // The key is changed in place: Backspace (8) becomes 0, while '7' (55) lies between 48 and 57
    // and stays.
    if (key < '0' || key > '9') key = 0;
}

// The parent owns the button. Automatic default is switched off because a push button in a QDialog
// otherwise takes Enter while it has the focus; this way Enter stays with OKButton, the one button
// made default.
QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// Hands back the pointer it was given, with its own type, so a control can be created, named and
// stored in one expression. Ownership stays with the Qt parent.
template <class W>
W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

frmPreferences& frmPreferences::instance()
{
    if (!s_instance) {
        // The pointer is set before Form_Load, so a call of instance() during loading gets this
        // window instead of building a second one.
        s_instance = new frmPreferences;
        s_instance->Form_Load();
    }
    return *s_instance;
}

// Asks without creating: instance() would load the dialog just to answer.
bool frmPreferences::isLoaded() { return !s_instance.isNull(); }

void frmPreferences::Unload()
{
    frmPreferences* w = s_instance.data();
    if (!w) return;
    // Cleared before anything else, so a second Unload returns at once and closeEvent no longer
    // takes this window for the loaded one.
    s_instance = nullptr;
    w->Form_Unload();
    w->hide();
    // Deletion is deferred because Unload is reached from click handlers and the close event of
    // this same window, which are still running at this point.
    w->deleteLater();
}

void frmPreferences::ShowPreferences(QWidget* owner)
{
    frmPreferences& dialog = instance();
    dialog.winId();   // the window exists, so that its owner can be set
    platform::window::setOwner(&dialog, owner);
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        // The frame rectangle includes the title bar and borders, and the available area leaves
        // out the taskbar, so the whole window is centred in the usable space. Without a primary
        // screen the position is left alone.
        QRect frame = dialog.frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        dialog.move(frame.topLeft());
    }
    ui::ShowModal(&dialog);
    // After OK, Cancel or the close box the dialog is already unloaded and this does nothing; it
    // covers a modal loop that ends in another way.
    Unload();
}

// Only builds and wires the controls; stored values arrive later through Form_Load. Positions are
// in twips, relative to the parent of each control, and no layout manager moves them.
frmPreferences::frmPreferences()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    platform::window::useDesignFont(this);
    setObjectName(QStringLiteral("frmPreferences"));
    setWindowTitle(QStringLiteral("Preferences"));
    // 1440 twips make an inch, so at 96 dpi 15 twips are one pixel and the window is 504 by 544
    // pixels. The size is fixed because the controls do not follow a resize.
    setFixedSize(platform::window::twipsToPixelsX(7560), platform::window::twipsToPixelsY(8160));

    SSTab1 = named(new QTabWidget(this), "SSTab1");
    placeTwips(SSTab1, 120, 120, 7320, 7320);
    // Created without a parent because addTab gives the page to the tab widget, which then owns
    // it.
    auto* page = new QWidget;
    SSTab1->addTab(page, QStringLiteral("General"));

    fraPrintControl = named(new QGroupBox(QStringLiteral("Print Control Defaults"), page), "fraPrintControl");
    placeTwips(fraPrintControl, 120, 120, 6960, 1080);
    chkEnablePrintControl = named(new QCheckBox(QStringLiteral("Enable Print Control"), fraPrintControl), "chkEnablePrintControl");
    placeTwips(chkEnablePrintControl, 180, 300, 2400, 285);
    lblPrintMax = named(new QLabel(QStringLiteral("Max:"), fraPrintControl), "lblPrintMax");
    placeTwips(lblPrintMax, 2760, 330, 540, 255);
    // The "0" remains on show when LoadPrintControlPreferences finds no row to read.
    txtPrintMax = named(new QLineEdit(QStringLiteral("0"), fraPrintControl), "txtPrintMax");
    placeTwips(txtPrintMax, 3300, 270, 900, 315);
    chkDisplayPrintConfirmation =
        named(new QCheckBox(QStringLiteral("Display Print Confirmation"), fraPrintControl), "chkDisplayPrintConfirmation");
    placeTwips(chkDisplayPrintConfirmation, 180, 660, 3000, 285);

    fraQuickFind = named(new QGroupBox(QStringLiteral("Quick Find Default"), page), "fraQuickFind");
    placeTwips(fraQuickFind, 120, 1320, 6960, 900);
    lblQuerySize = named(new QLabel(QStringLiteral("Query Size:"), fraQuickFind), "lblQuerySize");
    placeTwips(lblQuerySize, 180, 390, 1020, 255);
    txtQuickFindQuerySize = named(new QLineEdit(fraQuickFind), "txtQuickFindQuerySize");
    // Two characters keep typed sizes at 99 or below, which leaves 0 to 4 and 51 to 99 for the
    // warning on leaving the box.
    txtQuickFindQuerySize->setMaxLength(2);
    placeTwips(txtQuickFindQuerySize, 1200, 330, 540, 315);
    lblQuerySizeRange = named(new QLabel(QStringLiteral("Number of items to display in the Quick find dropdown list. Range: 5 to 50"),
                                         fraQuickFind),
                              "lblQuerySizeRange");
    lblQuerySizeRange->setWordWrap(true);
    placeTwips(lblQuerySizeRange, 1920, 270, 4860, 510);

    fraNameParsing = named(new QGroupBox(QStringLiteral("UDF Name Parsing"), page), "fraNameParsing");
    placeTwips(fraNameParsing, 120, 2340, 6960, 900);
    lblNameParsing = named(new QLabel(QStringLiteral("Perform automatic name parsing for this UDF:"), fraNameParsing), "lblNameParsing");
    placeTwips(lblNameParsing, 180, 390, 3480, 255);
    cmbautoNameParseUDF = named(new QComboBox(fraNameParsing), "cmbautoNameParseUDF");
    placeTwips(cmbautoNameParseUDF, 3660, 330, 3120, 315);

    fraRelativeTimes = named(new QGroupBox(QStringLiteral("Credentials - Relative Activation/Expiration Shortcuts"), page),
                             "fraRelativeTimes");
    placeTwips(fraRelativeTimes, 120, 3360, 6960, 3480);
    lvwRelativeTimes = named(new controls::ListView(fraRelativeTimes), "lvwRelativeTimes");
    lvwRelativeTimes->setView(controls::lvwReport);
    lvwRelativeTimes->setFullRowSelect(true);
    // The selection stays visible after the focus has gone to a button, since Edit, Delete and the
    // arrows all act on the selected row.
    lvwRelativeTimes->setHideSelection(false);
    // Manual label editing keeps a click from opening the interval name for typing; name and
    // hidden code change together through the Edit dialog.
    lvwRelativeTimes->setLabelEdit(controls::lvwManual);
    lvwRelativeTimes->Move(180, 300, 5280, 3000);
    // The order is fixed by the row helpers of the shortcut list: the first column is the item
    // text, and the next three are subitems 1 to 3. The last has no width, so the code travels
    // with its row unseen.
    auto& columns = lvwRelativeTimes->ColumnHeaders();
    columns.Add(0, QString(), QStringLiteral("Interval"), 1440);
    columns.Add(0, QString(), QStringLiteral("Offset"), 1000);
    columns.Add(0, QString(), QStringLiteral("Display"), 2600);
    columns.Add(0, QString(), QString(), 0);   // the interval code
    cmdRelativeTimeAdd = button(fraRelativeTimes, "cmdRelativeTimeAdd", QStringLiteral("&Add..."));
    placeTwips(cmdRelativeTimeAdd, 5580, 300, 1215, 375);
    cmdRelativeTimeEdit = button(fraRelativeTimes, "cmdRelativeTimeEdit", QStringLiteral("&Edit..."));
    placeTwips(cmdRelativeTimeEdit, 5580, 780, 1215, 375);
    cmdRelativeTimeDelete = button(fraRelativeTimes, "cmdRelativeTimeDelete", QStringLiteral("&Delete"));
    placeTwips(cmdRelativeTimeDelete, 5580, 1260, 1215, 375);
    cmdUpDown[0] = button(fraRelativeTimes, "cmdUpDown_0", QStringLiteral("\u25B2"));
    placeTwips(cmdUpDown[0], 5580, 1920, 570, 375);
    cmdUpDown[1] = button(fraRelativeTimes, "cmdUpDown_1", QStringLiteral("\u25BC"));
    placeTwips(cmdUpDown[1], 6225, 1920, 570, 375);

    cmdHelp = button(this, "cmdHelp", QStringLiteral("&Help"));
    placeTwips(cmdHelp, 120, 7620, 1215, 375);
    OKButton = button(this, "OKButton", QStringLiteral("OK"));
    OKButton->setDefault(true);
    placeTwips(OKButton, 4860, 7620, 1215, 375);
    CancelButton = button(this, "CancelButton", QStringLiteral("Cancel"));
    placeTwips(CancelButton, 6225, 7620, 1215, 375);

    Customization = new core::ScreenCustomization(this, QStringLiteral("frmPreferences"), core::CustomizationFormId::frmPreferences);
    // Labels and other controls are registered separately, and all before Form_Load calls
    // LoadCustomResources.
    for (QLabel* l : {lblPrintMax, lblQuerySize, lblQuerySizeRange, lblNameParsing}) Customization->addLabel(l);
    for (QWidget* w : std::initializer_list<QWidget*>{chkEnablePrintControl, txtPrintMax, chkDisplayPrintConfirmation,
                                                      txtQuickFindQuerySize, cmbautoNameParseUDF, lvwRelativeTimes,
                                                      cmdRelativeTimeAdd, cmdRelativeTimeEdit, cmdRelativeTimeDelete,
                                                      cmdUpDown[0], cmdUpDown[1], cmdHelp, OKButton, CancelButton,
                                                      fraPrintControl, fraQuickFind, fraNameParsing, fraRelativeTimes})
        Customization->addControl(w);
    Customization->setCancelButton(CancelButton);

    setup::RouteKeyPress(txtPrintMax, digitsOnlyNoBackspace);
    setup::RouteKeyPress(txtQuickFindQuerySize, digitsOnlyNoBackspace);
    // Focus changes of the two boxes now pass through eventFilter, which reads Customization, so
    // that object has to exist by now.
    txtPrintMax->installEventFilter(this);
    txtQuickFindQuerySize->installEventFilter(this);

    // Passing this as the context ends the connections when the window is destroyed, so no lambda
    // can outlive the controls it uses.
    connect(OKButton, &QPushButton::clicked, this, [this]() { OKButton_Click(); });
    connect(CancelButton, &QPushButton::clicked, this, [this]() { CancelButton_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this]() { cmdHelp_Click(); });
    connect(cmdRelativeTimeAdd, &QPushButton::clicked, this, [this]() { cmdRelativeTimeAdd_Click(); });
    connect(cmdRelativeTimeEdit, &QPushButton::clicked, this, [this]() { cmdRelativeTimeEdit_Click(); });
    connect(cmdRelativeTimeDelete, &QPushButton::clicked, this, [this]() { cmdRelativeTimeDelete_Click(); });
    connect(cmdUpDown[0], &QPushButton::clicked, this, [this]() { MoveUp(); });
    connect(cmdUpDown[1], &QPushButton::clicked, this, [this]() { MoveDown(); });
}

void frmPreferences::Form_Load()
{
    Customization->LoadCustomResources(core::CustomizationFormId::frmPreferences);
    LoadPreferences();
}

// Called by Unload while the controls and Customization still exist, as the deletion comes later.
void frmPreferences::Form_Unload() { Customization->ReleaseLocalizer(); }

void frmPreferences::LoadPreferences()
{
    // The fallback of 10 lies inside the permitted 5 to 50, so an untouched default draws no
    // warning.
    txtQuickFindQuerySize->setText(mPublic::LoadPreference(QuickFindQuerySizeName, QStringLiteral("10")));
    LoadPrintControlPreferences();
    LoadRelativeTimes(*lvwRelativeTimes);
    LoadAutoUDFNameParseCombo(*cmbautoNameParseUDF);
}

// The defaults live in the UserCredentials row with CredentialId 1. If that row is absent, the
// boxes keep what the constructor gave them: both unchecked and a maximum of 0.
void frmPreferences::LoadPrintControlPreferences()
{
    core::ErrorFrame frame(QStringLiteral("frmPreferences.LoadPrintControlPreferences"));
    frame.run([&](core::Step& step) {
        step(1);
        adodb::Recordset rs = core::DB().Execute(QStringLiteral(
            "select PrintControlEnable, PrintControlMax, PrintControlConfirmation from UserCredentials where CredentialId = 1"));
        step(2);
        if (rs.EOF_()) return;
        // Any nonzero number counts as checked, so 1 and -1 read alike; saving writes 1 or 0.
        chkEnablePrintControl->setChecked(rs.Fields(0).toInt() != 0);
        txtPrintMax->setText(QString::number(rs.Fields(1).toInt()));
        chkDisplayPrintConfirmation->setChecked(rs.Fields(2).toInt() != 0);
        rs.Close();
    });
}

// Offers the text fields only and keeps each field number as item data, so the selection does not
// depend on the caption or the position in the list.
void frmPreferences::LoadAutoUDFNameParseCombo(QComboBox& combo)
{
    core::ErrorFrame frame(QStringLiteral("frmPreferences.LoadAutoUDFNameParseCombo"));
    frame.run([&](core::Step& step) {
        step(1);
        combo.clear();
        for (const setup::UdfDefinition& field : setup::UdfDefinitionsOfType(setup::UDFT_Text))
            combo.addItem(QStringLiteral("UDF %1 - %2").arg(field.FieldNo).arg(field.Caption), field.FieldNo);
        step(2);
        // Qt selects the first entry added to an empty combo box. Without this reset, a site with
        // no stored choice would show that field as chosen and OK would save it.
        combo.setCurrentIndex(-1);
        step(3);
        adodb::Recordset rs = core::DB().Execute(
            QStringLiteral("select Name, Value from TSPreferences where lower(Name) = lower(?)"), {AutoUDFNameParseName});
        if (!rs.EOF_())
            mPublic::SelectComboItemByData(combo, static_cast<int32_t>(core::LeadingNumber(rs.Fields(1).toString())));
        rs.Close();
    });
}

// Each group is written in its own frame, so a group that fails is reported and the next is still
// written.
void frmPreferences::SavePreferences()
{
    // The text is passed on as typed, with no range check: a size of 3 that drew the warning is
    // still saved as 3.
    mPublic::SavePreference(QuickFindQuerySizeName, txtQuickFindQuerySize->text());
    SaveRelativeTimes(*lvwRelativeTimes);
    SavePrintControlPreferences();
    saveAutoUDFNameParseCombo(*cmbautoNameParseUDF);
}

void frmPreferences::SavePrintControlPreferences()
{
    core::ErrorFrame frame(QStringLiteral("frmPreferences.SavePrintControlPreferences"));
    frame.run([&](core::Step& step) {
        step(1);
        // Relies on OKButton_Click having refused numbers beyond the 16-bit range; another caller
        // of this public method has to check that first.
        const int maximum = qRound(core::LeadingNumber(txtPrintMax->text()));
        // Only updates: when no row has CredentialId 1, the statement changes nothing and raises
        // no error.
        core::DB().Execute(QStringLiteral("update UserCredentials set PrintControlEnable = ?, PrintControlMax = ?,"
                                          " PrintControlConfirmation = ? where CredentialId = 1"),
                           {chkEnablePrintControl->isChecked() ? 1 : 0, maximum, chkDisplayPrintConfirmation->isChecked() ? 1 : 0});
    });
}

void frmPreferences::saveAutoUDFNameParseCombo(QComboBox& combo)
{
    core::ErrorFrame frame(QStringLiteral("frmPreferences.saveAutoUDFNameParseCombo"));
    frame.run([&](core::Step& step) {
        step(1);
        adodb::Connection& db = core::DB();
        adodb::Recordset rs =
            db.Execute(QStringLiteral("select Name, Value from TSPreferences where lower(Name) = lower(?)"), {AutoUDFNameParseName});
        const bool missing = rs.EOF_();
        rs.Close();
        // A missing row is first inserted with '0', because the update below would otherwise match
        // nothing and the choice would be lost.
        if (missing)
            db.Execute(QStringLiteral("insert into TSPreferences (Name, Value) values (?, '0')"), {AutoUDFNameParseName});
        step(2);
        // No selection is stored as 0, otherwise the field number behind the entry: picking "UDF
        // 12 - ..." writes "12".
        const int32_t field = combo.currentIndex() < 0 ? 0 : combo.currentData().toInt();
        db.Execute(QStringLiteral("update TSPreferences set Value = ? where lower(Name) = lower(?)"),
                   {QString::number(field), AutoUDFNameParseName});
    });
}

void frmPreferences::OKButton_Click()
{
    // A maximum the column cannot hold is refused here; the range warning itself stays a warning.
    const double maximum = core::LeadingNumber(txtPrintMax->text());
    // The bounds work out at -32768 and 32767. On refusal the dialog stays open with nothing
    // written and the focus goes back to the box.
    if (maximum > PrintMaxStorable || maximum < -PrintMaxStorable - 1) {
        ui::MsgBox(PrintMaxRangeText, ui::vbExclamation, RangeErrorTitle);
        txtPrintMax->setFocus();
        return;
    }
    // The window disappears before the writing starts, but its controls still hold their values,
    // and SavePreferences reads them before Unload lets them go.
    hide();
    SavePreferences();
    Unload();
}

void frmPreferences::CancelButton_Click() { Unload(); }

void frmPreferences::cmdHelp_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmPreferences.cmdHelp_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        core::Host().ShowHelp(229);
    });
}

// Warns without changing the text or pulling the focus back, so the operator can leave the box as
// it is.
void frmPreferences::txtQuickFindQuerySize_LostFocus()
{
    const double size = core::LeadingNumber(txtQuickFindQuerySize->text());
    if (size < 5 || size > 50) ui::MsgBox(QuerySizeRangeText, ui::vbExclamation, RangeErrorTitle);
}

void frmPreferences::txtPrintMax_LostFocus()
{
    const double maximum = core::LeadingNumber(txtPrintMax->text());
    // Zero passes because it stands for unlimited.
    if (maximum < 0 || maximum > 9999) ui::MsgBox(PrintMaxRangeText, ui::vbExclamation, RangeErrorTitle);
}

bool frmPreferences::eventFilter(QObject* watched, QEvent* event)
{
    // The warnings come when a box loses the focus to another control of this window, not when the
    // window itself loses it to a box shown meanwhile.
    if (event->type() == QEvent::FocusOut && !Customization->DesignMode) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // A message box opened by OK, for example, deactivates this window while a number box has
        // the focus; without this test that would raise a second warning on top of the first.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (watched == txtQuickFindQuerySize) txtQuickFindQuerySize_LostFocus();
            else if (watched == txtPrintMax) txtPrintMax_LostFocus();
        }
    }
    // The event is only observed: it goes on to the box, which needs it to finish its own loss of
    // focus.
    return QDialog::eventFilter(watched, event);
}

// Esc answers like Cancel.
void frmPreferences::reject() { CancelButton_Click(); }

void frmPreferences::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Closing counts as Cancel only while this window is the loaded one; once Unload has cleared
    // the pointer, a late close event does nothing more.
    if (s_instance == this) CancelButton_Click();
}
