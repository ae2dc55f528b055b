// The setup window: its controls, opening and closing, the lookups of the field model, the number of
// fields, OK and the save.
#include "setup/frmUDFSetup.h"

#include "core/Customization.h"
#include "core/DbTransaction.h"
#include "core/ErrorFrame.h"
#include "core/FormUtils.h"
#include "core/HostAccess.h"
#include "core/Locks.h"
#include "core/Reports.h"
#include "mainview/PeopleList.h"
#include "mainview/frmMainView.h"
#include "person/UdfValues.h"
#include "person/frmPerson.h"
#include "platform/controls/FlexGrid.h"
#include "platform/controls/ListView.h"
#include "platform/ui/Ui.h"
#include "platform/window/Window.h"
#include "setup/UdfTypes.h"
#include "setup/frmExistingUDFValidation.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>

namespace {

// Positions and sizes in buildControls are in twips, 1440 to the inch, so 15 twips make one pixel
// at 96 dpi.
constexpr auto place = platform::window::placeTwips;
using platform::window::twipsToPixelsX;
using platform::window::twipsToPixelsY;

constexpr int32_t kSetupLock = 101;   // HostComponentType of the user-defined field setup
constexpr int kHelpFields = 48;
constexpr int kHelpPlaceholders = 215;
// The two limits are written out here as text, while the checks in cmdUDFApply_Click and
// OKButton_Click compare with setup::GeneralTabUDFCount and setup::MaxUDFCount. A change to those
// constants needs the same change here.
const QString kRangeMessage = QStringLiteral("The number of UDFs must be between 14 and 999");

QPushButton* button(const QString& caption, QWidget* parent, const char* name)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // In a QDialog a push button is an auto-default button unless told otherwise, and Enter in a
    // line edit would then press one.
    b->setAutoDefault(false);
    return b;
}

QLabel* label(const QString& caption, QWidget* parent, const char* name)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// The number typed into the box: its leading digits (an empty box counts as 0).
int numberIn(const QString& text)
{
    // "25x" gives 2, then 25, and stops at the x; "x25" gives 0, which the callers' range check
    // refuses.
    int n = 0;
    for (const QChar c : text.trimmed()) {
        if (!c.isDigit()) break;
        n = n * 10 + c.digitValue();
        // Stopping just past 100000 keeps a long run of digits from overflowing the int. The
        // result is then far above the permitted number of fields, so the range check still
        // refuses it.
        if (n > 100000) break;
    }
    return n;
}

// The name of the first picker entry carrying the value; the first entry's name when none does, so a
// stored code or colour the pickers do not offer still shows a name.
QString nameCarrying(const QComboBox& picker, int32_t value)
{
    // The value is compared with the item data, so a picker must have been filled by its Init
    // method before a name can be looked up; an empty picker gives an empty string.
    for (int i = 0; i < picker.count(); ++i)
        if (picker.itemData(i).toInt() == value) return picker.itemText(i);
    return picker.count() > 0 ? picker.itemText(0) : QString();
}

} // namespace

frmUDFSetup& frmUDFSetup::instance()
{
    // s_instance is a QPointer, so it also becomes null by itself when the window is destroyed,
    // and the next call makes a new window.
    if (!s_instance) s_instance = new frmUDFSetup;
    return *s_instance;
}

bool frmUDFSetup::isLoaded() { return !s_instance.isNull(); }

void frmUDFSetup::Unload()
{
    frmUDFSetup* w = s_instance.data();
    if (!w) return;
    // The pointer is cleared before anything else happens. A second Unload, from closeEvent or
    // from the end of ShowSetup, then finds no window and returns, so Form_Unload runs once per
    // window. A call of instance() from here on makes a new window instead of returning the one
    // that is going away.
    s_instance = nullptr;
    w->Form_Unload();
    // Hiding ends the modal wait; the window goes once its own code has left the stack.
    w->hide();
    w->deleteLater();
}

void frmUDFSetup::ShowSetup(QWidget* parentWindow)
{
    frmUDFSetup& w = instance();
    w.setParentWindow(parentWindow);
    // A failed load skips the modal wait but still reaches Unload, which gives back the owner and
    // the record lock. After OK or Cancel the window has already unloaded itself, and the Unload
    // below does nothing.
    if (w.Form_Load()) ui::ShowModal(&w);
    Unload();
}

frmUDFSetup::frmUDFSetup()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    platform::window::useDesignFont(this);
    setObjectName(QStringLiteral("frmUDFSetup"));
    setWindowTitle(QStringLiteral("User Defined Setup"));
    setModal(true);
    buildControls();
}

void frmUDFSetup::buildControls()
{
    setFixedSize(twipsToPixelsX(9900), twipsToPixelsY(6840));
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    place(SSTab1, 120, 120, 9660, 6000);
    auto* fieldsPage = new QWidget;
    auto* imagesPage = new QWidget;
    SSTab1->addTab(fieldsPage, QStringLiteral("&User Defined Fields"));
    SSTab1->addTab(imagesPage, QStringLiteral("Additional &Images"));

    const QString directions[4] = {
        QStringLiteral("Enter the caption and type of each User Defined data entry field. "),
        QStringLiteral("For fields defined to be List types, you may optionally enter default values for the list "
                       "(Ctrl-Enter to enter next item)."),
        QStringLiteral("The list below contains captions for image placeholders."),
        QStringLiteral("These placeholders become available on the \"Additional Images\" tab of every person."),
    };
    QWidget* pages[2] = {fieldsPage, imagesPage};
    // Page p holds directions 2p and 2p + 1, so the second label of the images page (p = 1, i = 1)
    // is number 3. The second label starts at 360 twips and is 510 high, which ends at 870, inside
    // the panel's 900.
    for (int p = 0; p < 2; ++p) {
        SSPanel1[p] = new QFrame(pages[p]);
        SSPanel1[p]->setObjectName(QStringLiteral("SSPanel1_%1").arg(p));
        SSPanel1[p]->setFrameShape(QFrame::StyledPanel);
        place(SSPanel1[p], 60, 60, 9420, 900);
        for (int i = 0; i < 2; ++i) {
            // A reference to the array element, so that the assignment below fills the member
            // itself and not a local copy of the pointer.
            QLabel*& l = lblDirections[2 * p + i];
            l = label(directions[2 * p + i], SSPanel1[p], "lblDirections");
            l->setObjectName(QStringLiteral("lblDirections_%1").arg(2 * p + i));
            l->setWordWrap(true);
            place(l, 120, 60 + 300 * i, 9180, i == 0 ? 285 : 510);
        }
    }

    // The field definitions.
    Label1 = label(QStringLiteral("Number of UDFs: "), fieldsPage, "Label1");
    place(Label1, 120, 1080, 1740, 285);
    txtNumberUDFs = new QLineEdit(fieldsPage);
    txtNumberUDFs->setObjectName(QStringLiteral("txtNumberUDFs"));
    // Three characters are enough for the upper limit of 999.
    txtNumberUDFs->setMaxLength(3);
    place(txtNumberUDFs, 1920, 1050, 600, 315);
    cmdUDFApply = button(QStringLiteral("&Apply"), fieldsPage, "cmdUDFApply");
    place(cmdUDFApply, 2640, 1035, 1000, 345);
    grdTable = new controls::FlexGrid(fieldsPage);
    grdTable->setObjectName(QStringLiteral("grdTable"));
    grdTable->Move(60, 1500, 9420, 3960);

    // The cell editors are siblings of the grid and are created after it, so Qt stacks them above
    // it and they can float over its cells. Their coordinates are therefore those of the page, not
    // of the grid.
    txtCaption = new QLineEdit(fieldsPage);
    txtCaption->setObjectName(QStringLiteral("txtCaption"));
    txtCaption->setFrame(false);
    txtCaption->setMaxLength(setup::MaxUDFCaptionLength);
    cmbColor = new QComboBox(fieldsPage);
    cmbColor->setObjectName(QStringLiteral("cmbColor"));
    cmbFieldType = new QComboBox(fieldsPage);
    cmbFieldType->setObjectName(QStringLiteral("cmbFieldType"));
    cmbTab = new QComboBox(fieldsPage);
    cmbTab->setObjectName(QStringLiteral("cmbTab"));
    txtListDefaults = new QPlainTextEdit(fieldsPage);
    txtListDefaults->setObjectName(QStringLiteral("txtListDefaults"));
    txtListDefaults->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Without wrapping, one line on the screen is one list item, and a long item does not look
    // like two.
    txtListDefaults->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The editors stay hidden until a cell is opened for editing; a child widget left alone would
    // appear together with the page.
    for (QWidget* editor : cellEditors()) editor->hide();

    // The image placeholders.
    Label2 = label(QStringLiteral("Image Placeholder Caption:"), imagesPage, "Label2");
    place(Label2, 120, 1080, 2760, 285);
    txtPlaceHolderCaption = new QLineEdit(imagesPage);
    txtPlaceHolderCaption->setObjectName(QStringLiteral("txtPlaceHolderCaption"));
    // The column holds 50 characters.
    txtPlaceHolderCaption->setMaxLength(50);
    place(txtPlaceHolderCaption, 2940, 1050, 4080, 315);
    cmdAddPlaceHolder = button(QStringLiteral("&Add"), imagesPage, "cmdAddPlaceHolder");
    place(cmdAddPlaceHolder, 7140, 1035, 1200, 345);
    fraPlaceHolderList = new QGroupBox(imagesPage);
    fraPlaceHolderList->setObjectName(QStringLiteral("fraPlaceHolderList"));
    place(fraPlaceHolderList, 60, 1500, 9420, 3960);
    lstPlaceHolderCaptions = new QListWidget(fraPlaceHolderList);
    lstPlaceHolderCaptions->setObjectName(QStringLiteral("lstPlaceHolderCaptions"));
    place(lstPlaceHolderCaptions, 120, 240, 7020, 3600);
    CmdEditPlaceholder = button(QStringLiteral("&Edit"), fraPlaceHolderList, "CmdEditPlaceholder");
    place(CmdEditPlaceholder, 7320, 240, 1200, 375);
    CmdRemovePlaceHolder = button(QStringLiteral("&Remove"), fraPlaceHolderList, "CmdRemovePlaceHolder");
    place(CmdRemovePlaceHolder, 7320, 720, 1200, 375);

    Command1 = button(QStringLiteral("&Help"), this, "Command1");
    place(Command1, 120, 6300, 1200, 375);
    OKButton = button(QStringLiteral("OK"), this, "OKButton");
    place(OKButton, 7260, 6300, 1200, 375);
    CancelButton = button(QStringLiteral("Cancel"), this, "CancelButton");
    place(CancelButton, 8580, 6300, 1200, 375);

    Customization = new core::ScreenCustomization(this, QStringLiteral("frmUDFSetup"), core::CustomizationFormId::frmUDFSetup);
    for (QWidget* c : std::initializer_list<QWidget*>{OKButton, CancelButton, Command1, cmdUDFApply, cmdAddPlaceHolder,
                                                      CmdEditPlaceholder, CmdRemovePlaceHolder, txtNumberUDFs,
                                                      txtPlaceHolderCaption, lstPlaceHolderCaptions, fraPlaceHolderList,
                                                      SSPanel1[0], SSPanel1[1]})
        Customization->addControl(c);
    for (QLabel* l : {Label1, Label2, lblDirections[0], lblDirections[1], lblDirections[2], lblDirections[3]})
        Customization->addLabel(l);
    Customization->setCancelButton(CancelButton);

    connect(grdTable, &controls::FlexGrid::Click, this, [this] { grdTable_Click(); });
    connect(grdTable, &controls::FlexGrid::LeaveCell, this, [this] { grdTable_LeaveCell(); });
    connect(grdTable, &controls::FlexGrid::Scroll, this, [this] { grdTable_Scroll(); });
    // currentIndexChanged also fires when code changes the selection, not just when the user picks
    // an entry. Code that fills or presets this picker has to block its signals if
    // cmbFieldType_Click must not run.
    connect(cmbFieldType, &QComboBox::currentIndexChanged, this, [this] { cmbFieldType_Click(); });
    connect(cmdUDFApply, &QPushButton::clicked, this, [this] { cmdUDFApply_Click(); });
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButton_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(txtPlaceHolderCaption, &QLineEdit::textChanged, this, [this] { txtPlaceHolderCaption_Change(); });
    connect(cmdAddPlaceHolder, &QPushButton::clicked, this, [this] { cmdAddPlaceHolder_Click(); });
    connect(CmdEditPlaceholder, &QPushButton::clicked, this, [this] { CmdEditPlaceholder_Click(); });
    connect(CmdRemovePlaceHolder, &QPushButton::clicked, this, [this] { CmdRemovePlaceHolder_Click(); });
    // Events for these two boxes pass through eventFilter before the boxes see them, which allows
    // a key to be refused before it changes the text.
    txtListDefaults->installEventFilter(this);
    txtNumberUDFs->installEventFilter(this);
}

std::array<QWidget*, 5> frmUDFSetup::cellEditors() const { return {txtCaption, cmbColor, cmbFieldType, cmbTab, txtListDefaults}; }

// ---- Opening and closing ----

bool frmUDFSetup::Form_Load()
{
    core::ErrorFrame frame(QStringLiteral("frmUDFSetup.Form_Load"));
    ui::MousePointerGuard hourglass;
    return frame.run(false, [&](core::Step& step) {
        step(1);
        // Asking for winId makes Qt create the native window now. The owner calls below come
        // before the window is first shown, when it might otherwise have no native handle yet.
        winId();
        // The former owner is remembered before it is replaced, because Form_Unload puts it back.
        m_PreviousOwner = platform::window::ownerOf(this);
        platform::window::setOwner(this, m_Parent);
        step(2);
        Customization->LoadCustomResources(core::CustomizationFormId::frmUDFSetup);
        step(3);
        txtNumberUDFs->setText(QString::number(mPublic::GetNumberOfUDFs()));
        step(4);
        // A grid or a placeholder list that could not be loaded makes the whole load fail, so
        // ShowSetup does not open a window whose OK would save incomplete data.
        if (!InitGrid()) return false;
        step(5);
        if (!LoadImagePlaceHolders(*lstPlaceHolderCaptions)) return false;
        step(6);
        cmdAddPlaceHolder->setEnabled(false);
        return true;
    });
}

void frmUDFSetup::Form_Unload()
{
    // Each step has its own IgnoreErrors, so a failure in one does not keep the later ones from
    // running. This matters most for the last, which releases the record lock that other users may
    // be waiting for.
    core::IgnoreErrors([&] { m_Parent = nullptr; });
    core::IgnoreErrors([&] { platform::window::setOwner(this, m_PreviousOwner); });
    core::IgnoreErrors([&] { Customization->ReleaseLocalizer(); });
    core::IgnoreErrors([&] { mPublic::UnlockComponent(kSetupLock, 0); });
}

void frmUDFSetup::CancelButton_Click() { Unload(); }

void frmUDFSetup::Form_KeyDown(int KeyCode, int)
{
    // 27 is the key code of Esc.
    if (KeyCode == 27) CancelButton_Click();
}

// QDialog calls reject when Esc is pressed. The base version is not called, because Unload already
// hides the window and so ends the modal wait.
void frmUDFSetup::reject() { Form_KeyDown(27, 0); }

void frmUDFSetup::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Closing through the title bar has to unload as Cancel does, or the lock would stay held. The
    // test skips a window that Unload has already detached.
    if (s_instance == this) Unload();
}

void frmUDFSetup::Command1_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmUDFSetup.Command1_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        core::Host().ShowHelp(SSTab1->currentIndex() == 0 ? kHelpFields : kHelpPlaceholders);
    });
}

// ---- Lookups of the field model ----

void frmUDFSetup::InitFieldTypeCombo(QComboBox& combo)
{
    // Adding the first item to an empty combo box selects it and would fire currentIndexChanged.
    // For cmbFieldType that would run its click handler in the middle of the filling. The signals
    // come back when the method returns.
    const QSignalBlocker quiet(combo);
    combo.clear();
    // The type code travels as item data, which is what nameCarrying searches; the visible name
    // depends on the resource strings and does not identify a type.
    for (const auto& entry : setup::UdfFieldTypeEntries) combo.addItem(mPublic::GetResourceString(entry.nameMessage), int(entry.code));
    combo.setCurrentIndex(-1);
}

QString frmUDFSetup::GetFieldTypeString(int16_t code) { return nameCarrying(*cmbFieldType, code); }

void frmUDFSetup::InitColorCombo(QComboBox& combo)
{
    const QSignalBlocker quiet(combo);
    combo.clear();
    for (const auto& entry : setup::UDFColors) {
        QPixmap swatch(12, 12);
        // The lowest byte of the colour is red, the next green, the third blue. 33023 is 0x0080FF,
        // which gives red 255, green 128 and blue 0.
        swatch.fill(QColor(entry.value & 0xff, (entry.value >> 8) & 0xff, (entry.value >> 16) & 0xff));
        // drawRect paints its outline one pixel beyond the given width and height, so 11 by 11
        // frames the full 12 by 12 swatch. The temporary painter ends with this statement, before
        // the pixmap is copied into the icon.
        QPainter(&swatch).drawRect(0, 0, 11, 11);
        combo.addItem(QIcon(swatch), mPublic::GetResourceString(entry.nameMessage), entry.value);
    }
    combo.setCurrentIndex(-1);
}

QString frmUDFSetup::GetColorString(int32_t color) { return nameCarrying(*cmbColor, color); }

void frmUDFSetup::InitTabCombo(QComboBox& combo)
{
    const QSignalBlocker quiet(combo);
    combo.clear();
    m_GeneralTabCaption.clear();
    core::ErrorFrame frame(QStringLiteral("frmUDFSetup.InitTabCombo"));
    frame.run([&](core::Step& step) {
        step(1);
        adodb::Recordset rs =
            core::DB().ExecuteProcedure(QStringLiteral("qrv_FetchPersonFormTabCaptions"), {core::AppVersionText()});
        step(2);
        // A customised caption replaces the default one just when customising is enabled and the
        // new value is neither null nor empty.
        const bool customised = core::Host().EnableCustomize();
        for (; !rs.EOF_(); rs.MoveNext()) {
            const int index = rs.Fields(QStringLiteral("ResourceIndex")).toInt();
            // Indexes 2 to 11 are the field tabs 1 to 10, so index 2 becomes tab 1 and index 11
            // becomes tab 10. Index 1 or below is the General tab, which is kept apart and not
            // offered in the picker; 12 and above are other captions.
            if (index >= 12) continue;
            const QVariant newValue = rs.Fields(QStringLiteral("NewValue"));
            const QString caption = (!newValue.isNull() && !newValue.toString().isEmpty() && customised)
                                        ? newValue.toString()
                                        : rs.Fields(QStringLiteral("ResourceDefault")).toString();
            if (index > 1) combo.addItem(caption, index - 1);
            else m_GeneralTabCaption = caption;
        }
    });
    // Without the captions every field tab still has a name, so no field is saved on the General tab for
    // want of one.
    if (combo.count() == 0) {
        m_GeneralTabCaption = QStringLiteral("General");
        for (int tab = 1; tab <= setup::UDFTabCount; ++tab) combo.addItem(QStringLiteral("TAB %1").arg(tab), tab);
    }
    // The fallback guarantees at least one entry, so there is a first one to select.
    combo.setCurrentIndex(0);
}

QString frmUDFSetup::TabNumberToTabCaption(int16_t tab)
{
    for (int i = cmbTab->count() - 1; i >= 0; --i)
        if (cmbTab->itemData(i).toInt() == tab) return cmbTab->itemText(i);
    // Tab 0, and a number without an entry in the picker, show as the General tab. InitTabCombo
    // must have filled cmbTab before this lookup or the reverse one is used.
    return m_GeneralTabCaption;
}

int16_t frmUDFSetup::TabCaptionToTabNumber(const QString& caption)
{
    // The search runs from the end, so the last entry with the caption is the one found. A caption
    // that is not in the picker, such as that of the General tab, gives 0.
    for (int i = cmbTab->count() - 1; i >= 0; --i)
        if (cmbTab->itemText(i) == caption) return int16_t(cmbTab->itemData(i).toInt());
    return 0;
}

int16_t frmUDFSetup::GetLongestLineLength(const QString& text)
{
    // "ab", CR, LF, "cde" is cut into "ab" and LF + "cde", so the result is 4, not 3. Empty text
    // is one empty piece and gives 0. A text broken with LF alone counts as a single piece.
    qsizetype longest = 0;
    for (const QString& piece : text.split(QLatin1Char('\r'))) longest = std::max(longest, piece.size());
    // The limit keeps a very long line from wrapping to a negative number in the 16-bit result,
    // which would then pass as short.
    return int16_t(std::min<qsizetype>(longest, 32767));
}

QString frmUDFSetup::TruncateLongLines(const QString& text, int maximum)
{
    // With a maximum of 4, "ab", CR, LF, "cdef" becomes "ab", CR, LF, "cde": the LF uses up one of
    // the four characters. The number of items and their order stay the same, as the pieces are
    // joined with the CR they were cut at.
    QStringList pieces = text.split(QLatin1Char('\r'));
    for (QString& piece : pieces) piece.truncate(maximum);
    return pieces.join(QLatin1Char('\r'));
}

// ---- The number of fields ----

void frmUDFSetup::txtNumberUDFs_KeyPress(int16_t& KeyAscii)
{
    // Digits and Backspace (8) pass; for any other key the code is set to 0 to mark it as refused.
    if ((KeyAscii >= '0' && KeyAscii <= '9') || KeyAscii == 8) return;
    KeyAscii = 0;
}

void frmUDFSetup::cmdUDFApply_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmUDFSetup.cmdUDFApply_Click"));
    ui::MousePointerGuard hourglass;
    frame.run([&](core::Step& step) {
        step(1);
        const int n = numberIn(txtNumberUDFs->text());
        if (n < setup::GeneralTabUDFCount || n > setup::MaxUDFCount) {
            ui::MsgBox(kRangeMessage, ui::vbExclamation, QStringLiteral("Range Error"));
            return;
        }
        step(2);
        // The change goes to the database at once, outside the transaction of SaveToDatabase, so
        // Cancel does not take it back. The range check above also ensures that the number fits 16
        // bits.
        ChangeNumberOfUDFS(int16_t(n));
    });
}

bool frmUDFSetup::ChangeNumberOfUDFS(int16_t number)
{
    core::ErrorFrame frame(QStringLiteral("frmUDFSetup.ChangeNumberOfUDFS"));
    ui::MousePointerGuard hourglass;
    return frame.run(false, [&](core::Step& step) {
        step(1);
        // The old number is asked for again and not taken from the text box, which already shows
        // the new one. When both are equal nothing happens and the result is True, so OK can call
        // this after an Apply.
        const int16_t old = mPublic::GetNumberOfUDFs();
        if (number > old) {
            step(2);
            // This procedure takes the number of fields to add, while qrv_deleteUDFs below takes
            // the new total. Going from 20 to 25 passes 5 here, sets the grid to 26 rows with the
            // heading row, and loads rows from 21 on, which leaves unsaved edits in the first 20
            // alone.
            core::DB().ExecuteProcedure(QStringLiteral("qrv_AddUDfs"), {number - old});
            step(3);
            RedimGridData(number);
            grdTable->setRows(number + 1);
            step(4);
            return LoadGridRows(int16_t(old + 1));
        }
        if (number < old) {
            step(5);
            const int answer = ui::MsgBox(mPublic::GetResourceString(3497, QString::number(number), QStringLiteral("\r\n")),
                                          ui::vbOKCancel | ui::vbExclamation, ui::applicationTitle());
            // Declining the warning is not an error: nothing is removed and the result is True, so
            // OK goes on with the existing fields.
            if (answer != ui::vbOK) return true;
            step(6);
            core::DB().ExecuteProcedure(QStringLiteral("qrv_deleteUDFs"), {number});
            step(7);
            RedimGridData(number);
            grdTable->setRows(number + 1);
        }
        return true;
    });
}

void frmUDFSetup::RedimGridData(int fields)
{
    // An editor open on a field that goes is dropped, not written back.
    if (m_OpenEditor != Editor::None && m_EditRow > fields) {
        for (QWidget* editor : cellEditors()) editor->hide();
        m_OpenEditor = Editor::None;
    }
    // The grid always shows fields 1 to 14, so the working copy does too.
    const int size = std::max(fields, int(setup::GeneralTabUDFCount)) + 1;
    // Entries that stay keep their unsaved values; new ones start with the defaults of
    // UdfSetupRowInfo. The list texts are brought to the same length below, so one row number is
    // valid in both.
    m_RowInfo.resize(size);
    while (m_ListText.size() < size) m_ListText.append(QString());
    while (m_ListText.size() > size) m_ListText.removeLast();
}

// ---- OK ----

bool frmUDFSetup::VerifyCaptions()
{
    // The loop starts at row 0, so the heading of the caption column is tested as well. It stops
    // at the first blank caption, and captions of spaces alone count as blank.
    for (int r = 0; r < grdTable->Rows(); ++r)
        if (core::TrimSpaces(grdTable->TextMatrix(r, 1)).isEmpty()) {
            ui::MsgBox(QStringLiteral("One or more captions are blank. All captions must have a value."), ui::vbExclamation,
                       ui::applicationTitle());
            return false;
        }
    return true;
}

bool frmUDFSetup::VerifyExistingUDFData()
{
    core::ErrorFrame frame(QStringLiteral("frmUDFSetup.VerifyExistingUDFData"));
    // An error stops the save: the new types must not be saved over values that were never tested.
    return frame.run(false, [&](core::Step& step) {
        step(1);
        QStringList numeric, dates;
        // The types come from the working copy, so what gets tested are the choices not yet saved.
        // Fields of other types are in neither list. With date fields 3 and 7 the dates text is
        // "3, 7".
        for (int r = 1; r < m_RowInfo.size(); ++r) {
            if (setup::IsDateFieldType(m_RowInfo[r].Type)) dates << QString::number(r);
            else if (setup::IsNumericFieldType(m_RowInfo[r].Type)) numeric << QString::number(r);
        }
        step(2);
        // Set up before the window is made, so it is unloaded on each way out, including an error.
        core::OnExit unload([] { frmExistingUDFValidation::Unload(); });
        frmExistingUDFValidation& check = frmExistingUDFValidation::instance();
        check.SetValidationFields(numeric.join(QStringLiteral(", ")), dates.join(QStringLiteral(", ")));
        if (!check.LoadNonConformingData()) return false;
        step(3);
        if (check.GetListCount() > 0) check.ShowModal(this);
        step(4);
        // The count is read again after the window has closed, since the user may have dealt with
        // the values there. The save goes on just when nothing is left in the list.
        return check.GetListCount() == 0;
    });
}

bool frmUDFSetup::SaveToDatabase()
{
    core::ErrorFrame frame(QStringLiteral("frmUDFSetup.SaveToDatabase"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        adodb::Connection& db = core::DB();
        // An exception before commit leaves the block without committing, so neither the
        // placeholders nor part of the definitions are kept.
        core::DbTransaction transaction(db);
        SaveImagePlaceHolders();
        step(2);
        adodb::Recordset rs = db.Execute(QStringLiteral("select FieldNo from UserDefinedFieldSetup order by FieldNo"));
        // All field numbers are read and the recordset is closed before the updates start on the
        // same connection.
        const QVector<QVariantList> fields = rs.ReadAll();
        rs.Close();
        step(3);
        for (const QVariantList& field : fields) {
            // FieldNo serves as grid row and as index into the working copy. A definition in the
            // table that the window does not hold stops the whole save instead of being passed
            // over.
            const int r = field[0].toInt();
            if (r < 1 || r >= grdTable->Rows() || r >= m_RowInfo.size())
                throw platform::ComError(platform::errnum::SubscriptOutOfRange, QStringLiteral("Subscript out of range"),
                                         QStringLiteral("Tessivar"));
            const UdfSetupRowInfo& info = m_RowInfo[r];
            // Fields 1 to 14 belong to the General tab, stored as 0, whatever their tab cell says.
            // Later fields have the caption in column 6 turned back into its number.
            const int16_t tab = r <= setup::GeneralTabUDFCount ? int16_t(0) : TabCaptionToTabNumber(grdTable->TextMatrix(r, 6));
            // The values must stay in the order of the question marks. Caption and tab come from
            // the grid's text, the rest from the working copy. List items are cut to the longest
            // value a field can hold.
            db.Execute(QStringLiteral("update UserDefinedFieldSetup set Type = ?, caption = ?, ListDefaults = ?, Required = ?,"
                                      " color = ?, Tab = ? where FieldNo = ?"),
                       {int(info.Type), core::TrimSpaces(grdTable->TextMatrix(r, 1)),
                        TruncateLongLines(m_ListText.value(r), setup::MaxUDFValueLength), info.Required ? 1 : 0, info.Color,
                        int(tab), r});
        }
        step(4);
        transaction.commit();
        return true;
    });
}

void frmUDFSetup::OKButton_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmUDFSetup.OKButton_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        // The open editor goes into its cell first, because the checks and the save read the grid
        // and the working copy, not the editors. Each failed step returns with the window still
        // open.
        if (!LeaveCellEdit()) return;
        step(2);
        if (!VerifyCaptions()) return;
        step(3);
        const int n = numberIn(txtNumberUDFs->text());
        if (n < setup::GeneralTabUDFCount || n > setup::MaxUDFCount) {
            ui::MsgBox(kRangeMessage, ui::vbExclamation, QStringLiteral("Range Error"));
            return;
        }
        step(4);
        // This has to come before the test of the stored values and the save, which both go by the
        // fields that exist afterwards. It takes effect at once, so the new number stays even if a
        // later step stops OK.
        if (!ChangeNumberOfUDFS(int16_t(n))) return;
        step(5);
        if (!VerifyExistingUDFData()) return;
        step(6);
        if (!SaveToDatabase()) return;
        step(7);
        // The refreshes come after the commit, so they read the new definitions, and they are
        // skipped for windows that do not exist.
        if (frmPerson::exists()) frmPerson::instance().LoadUserDefinedFieldSetups();
        step(8);
        if (frmMainView::exists()) {
            mPublic::LoadPeopleListHeader(*frmMainView::instance().lvwPeople, true);
            step(9);
            frmMainView::instance().ReloadCurrentlySelectedPerson();
        }
        step(10);
        // The window is deleted later by the event loop, so this handler can still return through
        // its own object.
        Unload();
    });
}
