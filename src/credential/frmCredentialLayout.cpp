// The editor's controls, laid out in twips: the five tabs and the buttons below them.
#include "credential/frmCredential.h"

#include "platform/controls/ComboBox.h"
#include "platform/controls/DatePicker.h"
#include "platform/controls/FlexGrid.h"
#include "platform/controls/ListView.h"
#include "platform/controls/TabControl.h"
#include "platform/controls/UpDown.h"
#include "platform/window/Window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>

namespace {

using platform::window::placeTwips;

// Builds W with the parent as its only constructor argument, so a control that needs more must be
// made by hand, as cmbStatusComment is. The parent owns the result, and the place is measured in
// twips from that parent's top left corner, not from the window's.
template <class W>
W* make(QWidget* parent, const QString& name, int left, int top, int width, int height)
{
    auto* w = new W(parent);
    w->setObjectName(name);
    placeTwips(w, left, top, width, height);
    return w;
}

// Works for classes with a setText method: labels, check boxes, radio buttons and push buttons. An
// ampersand in the text of a button or box marks its Alt key, so "&Help" answers to Alt+H.
template <class W>
W* makeText(QWidget* parent, const QString& name, const QString& text, int left, int top, int width, int height)
{
    auto* w = make<W>(parent, name, left, top, width, height);
    w->setText(text);
    return w;
}

// A group box has setTitle instead of setText, so makeText cannot build it. Radio buttons that
// share such a frame as parent exclude one another, and disabling the frame disables everything
// inside it.
QGroupBox* frame(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width, int height)
{
    auto* f = make<QGroupBox>(parent, name, left, top, width, height);
    f->setTitle(caption);
    return f;
}

// Aligns the digits to the right but sets no validator, so the box itself accepts any text. The
// height is fixed at 315, the same as the other entry boxes.
QLineEdit* numberBox(QWidget* parent, const QString& name, int left, int top, int width)
{
    auto* box = make<QLineEdit>(parent, name, left, top, width, 315);
    box->setAlignment(Qt::AlignRight);
    return box;
}

// The height of a tab's page, enough for the lowest frames of the Function, Options and Biometrics tabs.
constexpr int kPageHeight = 5295;

// Gives the members of a control array separate object names: indexed("Label1", 16) returns
// "Label1_16". The index in the name has to match the array element the control is stored in.
QString indexed(const char* name, int index) { return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index); }

} // namespace

// Builds all five pages before any connect call, because those calls use the member pointers the
// builders fill. For the same reason the defaults set by the builders cannot fire the handlers
// connected at the end. The dialog has no parent widget, so no other widget deletes it.
frmCredential::frmCredential()
    : QDialog(nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint)
{
    // Comes before any control exists: children take their font from the dialog, and the height of
    // the tab row measured below depends on the font in force.
    platform::window::useDesignFont(this);
    setObjectName(QStringLiteral("frmCredential"));
    setWindowTitle(QStringLiteral("Credentials (user name here)"));
    setModal(false);

    // The height given here is provisional. The row of tabs can be measured only once the tabs
    // have been added, and then the control is placed again with that row included.
    sstabCredential = make<controls::TabControl>(this, QStringLiteral("sstabCredential"), 120, 120, 9375, kPageHeight);
    const char* captions[] = {"&General", "&Function", "&Limits", "&Options", "&Biometrics"};
    QWidget* tabs[5];
    // The array index ties each caption to its page and to the builder called for it below, so a
    // new order has to be made in all three places. The pages start without a parent and are taken
    // over by addTab.
    for (int i = 0; i < 5; ++i) {
        tabs[i] = new QWidget;
        tabs[i]->setObjectName(indexed("tab", i));
        sstabCredential->addTab(tabs[i], QString::fromLatin1(captions[i]));
    }
    // The pages' places are measured from the top of the page, below the row of tabs: the control is
    // as high as a page and that row (with the page's frame), and the buttons and the window follow it.
    const int tabRow = platform::window::pixelsToTwipsY(
        sstabCredential->tabBar()->sizeHint().height() + 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 2);
    // With a tab row of 375 twips, for example, the control is 5295 + 375 = 5670 high, the buttons
    // start at 120 + 5670 + 225 = 6015, and the window is 6015 + 375 + 165 = 6555 high.
    const int tabHeight = kPageHeight + tabRow;
    placeTwips(sstabCredential, 120, 120, 9375, tabHeight);
    const int buttonTop = 120 + tabHeight + 225;
    // The size is fixed, so nothing has to be laid out again later. The tab control ends at 120 +
    // 9375 = 9495, as does Cancel at 8280 + 1215, which leaves 180 twips of margin on the right.
    setFixedSize(platform::window::twipsToPixelsX(9675), platform::window::twipsToPixelsY(buttonTop + 375 + 165));
    // Within a page, the order in which a builder creates its controls is also Qt's default order
    // for the Tab key, so moving a line in a builder can change how the focus travels.
    buildGeneralTab(tabs[0]);
    buildFunctionTab(tabs[1]);
    buildLimitsTab(tabs[2]);
    buildOptionsTab(tabs[3]);
    buildBiometricsTab(tabs[4]);

    CmdHelp = makeText<QPushButton>(this, QStringLiteral("CmdHelp"), QStringLiteral("&Help"), 120, buttonTop, 1215, 375);
    CmdOK = makeText<QPushButton>(this, QStringLiteral("CmdOK"), QStringLiteral("OK"), 6840, buttonTop, 1215, 375);
    cmdCancel = makeText<QPushButton>(this, QStringLiteral("cmdCancel"), QStringLiteral("Cancel"), 8280, buttonTop, 1215, 375);
    // Push buttons in a QDialog are autoDefault unless told otherwise, which lets the Enter key
    // press them. This takes Help, OK and Cancel out of that choice.
    for (QPushButton* b : {CmdHelp, CmdOK, cmdCancel}) b->setAutoDefault(false);
    // Sits in the window's top left corner and is created after the tabs, so it would lie over
    // them if shown. The explicit hide keeps it hidden when the dialog itself is shown.
    dtpHidden = make<controls::DatePicker>(this, QStringLiteral("dtpHidden"), 0, 0, 1215, 315);
    dtpHidden->hide();

    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(CmdHelp, &QPushButton::clicked, this, [this] { CmdHelp_Click(); });
    // Events for both grids reach this dialog's eventFilter before the grids see them. The grids
    // come from buildFunctionTab, so this cannot move above the builders.
    grdAccess->installEventFilter(this);
    grdControl->installEventFilter(this);
    connectRules();
    connectFunctionTab();
    connectKeypad();
    connectCard();
    connectDates();
    // Qt runs the handlers of one signal in the order they were connected. connectLinking adds a
    // cmbIDF handler that disables the template's fields again, so it has to stay after the calls
    // whose own cmbIDF handlers may enable them.
    connectLinking();
    connectIssuePrintControl();
    registerDesignControls();
}

// Controls inside a frame are placed from the frame's corner: the second txtCard box has top 1140
// in fraCard, which is 1260 + 1140 = 2400 on the page. fraCard and fraKeypad are not among the
// controls EnableLinkedTemplateFields switches, so a linked credential keeps its own card and code
// entries.
void frmCredential::buildGeneralTab(QWidget* tab)
{
    lblCredentialID = makeText<QLabel>(tab, QStringLiteral("lblCredentialID"), QStringLiteral("ID: "), 120, 120, 2400, 255);
    Label1[1] = makeText<QLabel>(tab, indexed("Label1", 1), QStringLiteral("Description:"), 120, 480, 1335, 255);
    txtCredentialDescription = make<controls::TextBox>(tab, QStringLiteral("txtCredentialDescription"), 1500, 450, 3840, 315);
    txtCredentialDescription->setMaxLength(50);
    Label1[2] = makeText<QLabel>(tab, indexed("Label1", 2), QStringLiteral("Badge Template:"), 120, 870, 1335, 255);
    cmbBadgeTemplate[0] = make<QComboBox>(tab, indexed("cmbBadgeTemplate", 0), 1500, 840, 3840, 315);
    imgPrintBadge = make<QLabel>(tab, QStringLiteral("imgPrintBadge"), 5460, 840, 375, 330);
    imgPrintBadge->setToolTip(QStringLiteral("Print Preview Badge"));
    Label1[0] = makeText<QLabel>(tab, indexed("Label1", 0), QStringLiteral("IDF:"), 5940, 480, 615, 255);
    cmbIDF = make<QComboBox>(tab, QStringLiteral("cmbIDF"), 6600, 450, 2535, 315);
    chkLinkTo = makeText<QCheckBox>(tab, QStringLiteral("chkLinkTo"), QStringLiteral("Link to:"), 5940, 120, 1095, 255);
    cmbLinkedTemplate = make<QComboBox>(tab, QStringLiteral("cmbLinkedTemplate"), 7080, 90, 2055, 315);
    chkLinkNew = makeText<QCheckBox>(tab, QStringLiteral("chkLinkNew"), QStringLiteral("Link new credentials to this template"),
                                     5940, 120, 3195, 255);
    // chkLinkNew covers the same strip as chkLinkTo and cmbLinkedTemplate together, so the two
    // sets must not be visible at once. All three start hidden.
    for (QWidget* w : {static_cast<QWidget*>(chkLinkTo), static_cast<QWidget*>(cmbLinkedTemplate),
                       static_cast<QWidget*>(chkLinkNew)})
        w->hide();

    fraCard = frame(tab, QStringLiteral("fraCard"), QStringLiteral("Card"), 120, 1260, 4575, 2175);
    cmbCardType = make<QComboBox>(fraCard, QStringLiteral("cmbCardType"), 1380, 300, 3015, 315);
    const char* cardLabels[] = {"Stamp #:", "Data:", "VORKA:"};
    // Rows are 420 apart, giving box tops of 720, 1140 and 1560. Each label starts 30 lower and is
    // 60 shorter than its box, so both share one centre line. The last box is narrower to leave
    // room for the digits label at 3360.
    for (int i = 0; i < 3; ++i) {
        makeText<QLabel>(fraCard, indexed("lblCard", i), QString::fromLatin1(cardLabels[i]), 120, 750 + 420 * i, 1215, 255);
        txtCard[i] = make<controls::TextBox>(fraCard, indexed("txtCard", i), 1380, 720 + 420 * i, i == 2 ? 1935 : 2535, 315);
    }
    makeText<QLabel>(fraCard, QStringLiteral("lblVorkaDigits"), QStringLiteral("8 - 16 digits"), 3360, 1590, 1095, 255);
    makeText<QLabel>(fraCard, QStringLiteral("lblCardType"), QStringLiteral("Type:"), 120, 330, 1215, 255);
    cmdConcatenateUDF = makeText<QPushButton>(fraCard, QStringLiteral("cmdConcatenateUDF"), QStringLiteral("UDF..."), 3960, 1140, 555, 315);

    fraKeypad = frame(tab, QStringLiteral("fraKeypad"), QStringLiteral("Code"), 4815, 1260, 4320, 2175);
    const char* codeLabels[] = {"Length:", "PIN:", "Duress Digit:"};
    // The index fixes the meaning of txtCode from here on: 0 is the length, 1 the PIN and 2 the
    // duress digit. The PIN box is wide and ends at 3315, just before the Auto button.
    for (int i = 0; i < 3; ++i) {
        makeText<QLabel>(fraKeypad, indexed("lblCode", i), QString::fromLatin1(codeLabels[i]), 120, 330 + 420 * i, 1215, 255);
        txtCode[i] = make<controls::TextBox>(fraKeypad, indexed("txtCode", i), 1380, 300 + 420 * i, i == 1 ? 1935 : 615, 315);
    }
    txtCode[0]->setText(QStringLiteral("4"));
    makeText<QLabel>(fraKeypad, QStringLiteral("lblLengthRange"), QStringLiteral("3 - 15 digits"), 2340, 330, 1335, 255);
    makeText<QLabel>(fraKeypad, QStringLiteral("lblDuressRange"), QStringLiteral("1 - 9, 0 to disable"), 2340, 1170, 1875, 255);
    makeText<QLabel>(fraKeypad, QStringLiteral("lblDuressNote"), QStringLiteral("Note: Duress must be enabled in Controllers"), 120, 1620, 4080, 255);
    txtCode[2]->setText(QStringLiteral("9"));
    // The index of updCode is not that of txtCode: updCode[1] stands beside txtCode[2], at top 300
    // + 420 * 2 = 1140, and the PIN has no up-down. The left edge 1995 is where the narrow boxes
    // end, 1380 + 615.
    for (int i = 0; i < 2; ++i) {
        const int row = i == 0 ? 0 : 2;
        updCode[i] = make<controls::UpDown>(fraKeypad, indexed("updCode", i), 1995, 300 + 420 * row, 255, 315);
    }
    cmdAutoGenCode = makeText<QPushButton>(fraKeypad, QStringLiteral("cmdAutoGenCode"), QStringLiteral("Auto"), 3360, 720, 855, 315);

    fraActivateExpire = frame(tab, QStringLiteral("fraActivateExpire"), QStringLiteral("Activation/Expiration Date:"),
                              120, 3540, 9015, 1695);
    makeText<QLabel>(fraActivateExpire, QStringLiteral("lblActivate"), QStringLiteral("Activate:"), 120, 330, 1095, 255);
    // This method fills element 1 of DTPicker1 and of cmbDateHelper, the same elements
    // EnableLinkedTemplateFields switches.
    DTPicker1[1] = make<controls::DatePicker>(fraActivateExpire, indexed("DTPicker1", 1), 1260, 300, 2535, 315);
    // Created after the picker at the same place, so it covers the picker when shown. It is 235
    // twips narrower, which leaves the picker's right edge visible and open to clicks.
    txtDateOverlay = make<QLineEdit>(fraActivateExpire, QStringLiteral("txtDateOverlay"), 1260, 300, 2300, 315);
    txtDateOverlay->setReadOnly(true);
    txtDateOverlay->hide();
    cmbDateHelper[1] = make<QComboBox>(fraActivateExpire, indexed("cmbDateHelper", 1), 3900, 300, 2295, 315);
    chkExpires = makeText<QCheckBox>(fraActivateExpire, QStringLiteral("chkExpires"), QStringLiteral("Expire:"), 120, 750, 1095, 255);
    txtExpirationDateOrUDF = make<QLineEdit>(fraActivateExpire, QStringLiteral("txtExpirationDateOrUDF"), 1260, 720, 2535, 315);
    txtExpirationDateOrUDF->setReadOnly(true);
    cmdExpirationDate = makeText<QPushButton>(fraActivateExpire, QStringLiteral("cmdExpirationDate"), QStringLiteral("..."), 3900, 720, 435, 315);
    const char* actions[] = {"Disable ", "Delete From Controllers", "Move to DG", "Disable and Unassign"};
    // Options 2 and 3 share the third column: the lefts are 120, 2340, 4560 and again 4560. Option
    // 2 is therefore hidden below, and code that shows it has to hide option 3.
    for (int i = 0; i < 4; ++i)
        optExpireFunction[i] = makeText<QRadioButton>(fraActivateExpire, indexed("optExpireFunction", i),
                                                      QString::fromLatin1(actions[i]), 120 + 2220 * (i == 3 ? 2 : i), 1200, 2160, 255);
    // The four buttons exclude one another through their common parent, so checking the first
    // guarantees that one action is chosen from the start.
    optExpireFunction[0]->setChecked(true);
    optExpireFunction[2]->hide();
    optExpireFunction[2]->setEnabled(false);
    optExpireFunction[3]->setEnabled(false);
    makeText<QLabel>(fraActivateExpire, QStringLiteral("lblOnExpiration"), QStringLiteral("On Expiration:"), 4440, 750, 1500, 255);
    cmbExpireGAZ = make<QComboBox>(fraActivateExpire, QStringLiteral("cmbExpireGAZ"), 6300, 720, 2535, 315);
    cmbExpireGAZ->hide();
    cmbExpireGAZ->setEnabled(false);
}

void frmCredential::buildFunctionTab(QWidget* tab)
{
    // EnableLinkedTemplateFields disables this frame for a linked credential, and Qt then disables
    // the grids and buttons in it as well. A control that must stay usable while linked cannot
    // have this frame as its parent.
    fraFunctions = frame(tab, QStringLiteral("fraFunctions"), QStringLiteral("Function(s)"), 120, 120, 9015, 5055);
    grdAccess = make<controls::FlexGrid>(fraFunctions, QStringLiteral("grdAccess"), 120, 300, 7575, 2175);
    grdControl = make<controls::FlexGrid>(fraFunctions, QStringLiteral("grdControl"), 120, 2640, 7575, 2295);
    const char* buttons[] = {"&Add...", "&Edit...", "&Delete"};
    // Add, Edit and Delete are elements 0, 1 and 2 of cmdFunction, and code that uses the array
    // depends on that order.
    for (int i = 0; i < 3; ++i)
        cmdFunction[i] = makeText<QPushButton>(fraFunctions, indexed("cmdFunction", i), QString::fromLatin1(buttons[i]),
                                               7800, 300 + 480 * i, 1095, 375);
}

// The limit options and the 2-person options need separate frames, since radio buttons under one
// parent form a single group. None is checked here, so both groups are empty until a value is set.
// chkApplyGlobally and cmbThreatLevel lie directly on the page, which is why
// EnableLinkedTemplateFields switches them one by one.
void frmCredential::buildLimitsTab(QWidget* tab)
{
    chkApplyGlobally = makeText<QCheckBox>(tab, QStringLiteral("chkApplyGlobally"),
                                           QStringLiteral("Apply Credential Management Globally"), 120, 120, 4215, 255);
    Frame5[0] = frame(tab, indexed("Frame5", 0), QStringLiteral("Day/Use/Absentee Limits"), 120, 480, 4455, 3375);
    const char* limits[] = {"No Limit", "Day Limiting", "Use Limiting", "Absentee Limiting"};
    for (int i = 0; i < 4; ++i)
        optLimit[i] = makeText<QRadioButton>(Frame5[0], indexed("optLimit", i), QString::fromLatin1(limits[i]), 240,
                                             300 + 360 * i, 2175, 255);
    makeText<QLabel>(Frame5[0], QStringLiteral("lblCount"), QStringLiteral("Count:"), 240, 1800, 855, 255);
    txtCount = make<controls::TextBox>(Frame5[0], QStringLiteral("txtCount"), 1140, 1770, 615, 315);
    txtCount->setAlignment(Qt::AlignRight);
    // Three characters are enough for 255. This bounds the length of the entry and not its value.
    txtCount->setMaxLength(3);
    updCount = make<controls::UpDown>(Frame5[0], QStringLiteral("updCount"), 1755, 1770, 255, 315);
    makeText<QLabel>(Frame5[0], QStringLiteral("lblCountRange"), QStringLiteral("Day/Use (0-255)    Absentee (1-254)"), 240,
                     2160, 4095, 255);
    auto* autoDelete = makeText<QLabel>(Frame5[0], QStringLiteral("lblAutoDelete"),
                                        QStringLiteral("When limit is reached, should credential be automatically deleted from controller?"),
                                        240, 2460, 4095, 480);
    // The question is too long for one line of 4095 twips, so it wraps within the 480 of height.
    // Top alignment replaces the label's usual vertical centring and keeps the first line in
    // place.
    autoDelete->setWordWrap(true);
    autoDelete->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    chkDeleteOnLimit = makeText<QCheckBox>(Frame5[0], QStringLiteral("chkDeleteOnLimit"), QStringLiteral("Auto-Delete Credential"),
                                           240, 2970, 3015, 255);
    Frame5[5] = frame(tab, indexed("Frame5", 5), QStringLiteral("2-Person Rule"), 4695, 480, 4440, 3375);
    const char* rules[] = {"Normal", "A/B Rule A", "A/B Rule B", "Executive Override"};
    for (int i = 0; i < 4; ++i)
        opt2Person[i] = makeText<QRadioButton>(Frame5[5], indexed("opt2Person", i), QString::fromLatin1(rules[i]), 240,
                                               300 + 360 * i, 2775, 255);
    Label1[16] = makeText<QLabel>(tab, indexed("Label1", 16), QStringLiteral("Threat Authority:"), 120, 4050, 1575, 255);
    cmbThreatLevel = make<QComboBox>(tab, QStringLiteral("cmbThreatLevel"), 1740, 4020, 2835, 315);
}

// Frame5 is one array spread over two tabs: elements 0 and 5 are on the Limits tab, and 1, 2, 3, 4
// and 6 are here. The indices do not follow the order on screen, so check both builders before
// using a new one.
void frmCredential::buildOptionsTab(QWidget* tab)
{
    Frame5[2] = frame(tab, indexed("Frame5", 2), QStringLiteral("Actions"), 120, 120, 2895, 1215);
    chkTagAlert[0] = makeText<QCheckBox>(Frame5[2], indexed("chkTagAlert", 0), QStringLiteral("Tag"), 240, 300, 1215, 255);
    chkTagAlert[1] = makeText<QCheckBox>(Frame5[2], indexed("chkTagAlert", 1), QStringLiteral("Alert"), 1500, 300, 1215, 255);
    chkDisableCredential = makeText<QCheckBox>(Frame5[2], QStringLiteral("chkDisableCredential"), QStringLiteral("Disable"),
                                               240, 720, 1215, 255);
    Frame5[4] = frame(tab, indexed("Frame5", 4), QStringLiteral("Passback"), 3135, 120, 2655, 1215);
    chkExecOverride = makeText<QCheckBox>(Frame5[4], QStringLiteral("chkExecOverride"), QStringLiteral("Executive Override"),
                                          240, 300, 2295, 255);
    Frame5[1] = frame(tab, indexed("Frame5", 1), QStringLiteral("Special Needs"), 5910, 120, 3225, 1215);
    chkSNUX[0] = makeText<QCheckBox>(Frame5[1], indexed("chkSNUX", 0), QStringLiteral("Special Needs Access Time Extension"),
                                     120, 300, 3015, 255);
    chkSNUX[1] = makeText<QCheckBox>(Frame5[1], indexed("chkSNUX", 1), QStringLiteral("Scramble Normal"), 120, 720, 3015, 255);
    chkSNUX[1]->hide();

    Frame5[6] = frame(tab, indexed("Frame5", 6), QStringLiteral("Current Issue Status"), 120, 1440, 4455, 735);
    // Made without the helper because its constructor takes the combo style ahead of the parent;
    // the name and place are then set by hand. The drop-down style gives it an edit field, which
    // the length limit below needs, as a combo box that cannot be edited has no lineEdit.
    cmbStatusComment = new controls::ComboBox(controls::vbComboDropdown, Frame5[6]);
    cmbStatusComment->setObjectName(QStringLiteral("cmbStatusComment"));
    placeTwips(cmbStatusComment, 240, 300, 3975, 315);
    cmbStatusComment->lineEdit()->setMaxLength(50);

    Frame5[3] = frame(tab, indexed("Frame5", 3), QStringLiteral("Print Control"), 120, 2280, 4455, 2895);
    chkEnablePrintControl = makeText<QCheckBox>(Frame5[3], QStringLiteral("chkEnablePrintControl"),
                                                QStringLiteral("Enable Print Control"), 240, 300, 3015, 255);
    chkDisplayPrintConfirmation = makeText<QCheckBox>(Frame5[3], QStringLiteral("chkDisplayPrintConfirmation"),
                                                      QStringLiteral("Display print confirmation"), 240, 660, 3015, 255);
    const char* printLabels[] = {"Confirmed:", "Attempts:", "Max:"};
    // Holds the addresses of the member pointers, so the loop can store each new box in its own
    // member. The labels, members and names are matched by position and must be kept in the same
    // order.
    QLineEdit** printBoxes[] = {&txtPrintCount, &txtPrintAttempts, &txtPrintMax};
    const char* printNames[] = {"txtPrintCount", "txtPrintAttempts", "txtPrintMax"};
    for (int i = 0; i < 3; ++i) {
        makeText<QLabel>(Frame5[3], indexed("lblPrint", i), QString::fromLatin1(printLabels[i]), 240, 1110 + 420 * i, 1575, 255);
        *printBoxes[i] = numberBox(Frame5[3], QString::fromLatin1(printNames[i]), 1860, 1080 + 420 * i, 855);
    }
    // The confirmed and attempted counts are for display, while txtPrintMax stays open to typing
    // unless the enabling rules close it.
    txtPrintCount->setReadOnly(true);
    txtPrintAttempts->setReadOnly(true);

    // Ends at 1440 + 3735 = 5175, level with the Print Control frame at 2280 + 2895, which leaves
    // 120 twips to the bottom of the page.
    frmISsueControl = frame(tab, QStringLiteral("frmISsueControl"), QStringLiteral("Issue Control"), 4695, 1440, 4440, 3735);
    chkEnableIssueControl = makeText<QCheckBox>(frmISsueControl, QStringLiteral("chkEnableIssueControl"),
                                                QStringLiteral("Enable Issue Control"), 240, 300, 3015, 255);
    makeText<QLabel>(frmISsueControl, QStringLiteral("lblIssueCount"), QStringLiteral("Count:"), 240, 690, 1335, 255);
    txtIssueCount = numberBox(frmISsueControl, QStringLiteral("txtIssueCount"), 1620, 660, 735);
    txtIssueCount->setReadOnly(true);
    makeText<QLabel>(frmISsueControl, QStringLiteral("lblIssueMax"), QStringLiteral("Max:"), 240, 1110, 1335, 255);
    txtIssueMax = numberBox(frmISsueControl, QStringLiteral("txtIssueMax"), 1620, 1080, 735);
    cmdReissue = makeText<QPushButton>(frmISsueControl, QStringLiteral("cmdReissue"), QStringLiteral("&Reissue..."), 2880, 1050, 1335, 375);
    lvwIssueLog = make<controls::ListView>(frmISsueControl, QStringLiteral("lvwIssueLog"), 240, 1560, 3975, 2055);
    lvwIssueLog->setView(controls::lvwReport);
    lvwIssueLog->setFullRowSelect(true);
    const char* columns[] = {"#", "Reason", "Date", "Comment"};
    const int widths[] = {615, 1215, 1095, 1500};
    // Captions and widths are paired by position, and the loop count must follow both arrays if a
    // column is added.
    for (int i = 0; i < 4; ++i) lvwIssueLog->ColumnHeaders().Add(0, QString(), QString::fromLatin1(columns[i]), widths[i]);
}

void frmCredential::buildBiometricsTab(QWidget* tab)
{
    // The frame is stored in Frame1 before buildBiometricsControls runs, since that method is
    // given no parent as an argument.
    Frame1 = frame(tab, QStringLiteral("Frame1"), QStringLiteral("Fingerprint Enrollment"), 120, 120, 9015, 5055);
    buildBiometricsControls();
}
