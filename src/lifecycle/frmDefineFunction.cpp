/*
 * Builds the function dialog in code, hands its widgets to a host controller and carries the
 * operator's clicks to it. The setters run first: the function, the collection and the new flag
 * reach the controller at once, while the two connections wait in members until Form_Load passes
 * them on. ShowModeless loads the window on its first showing; after that the click handlers go
 * through forward(). OK, Cancel, Escape and the close box meet in answer(), which calls the
 * editor, and unloadAnswered(), which sets m_Answered and drops the window. The deadman time is
 * handled here, filtered key by key and bounded on each change.
 */
#include "lifecycle/frmDefineFunction.h"

#include "core/AppState.h"
#include "core/Customization.h"
#include "core/ErrorFrame.h"
#include "core/FormUtils.h"
#include "core/HostAccess.h"
#include "hostapi/OutsideObjects.h"
#include "lifecycle/DialogLayout.h"
#include "platform/controls/ListView.h"
#include "platform/window/Window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using lifecycle::place;

namespace {

// Five digits, like the maximum length of the time box. The box can therefore still hold up to
// 99999, which txtDeadmantime_Change lowers to this value.
constexpr int kDeadmanMaximum = 65000;

// The number the text starts with, as the box's value is read: leading blanks, a sign and the digits
// that follow; 0 when there are none. Large values saturate, which is all the bounds need.
qint64 leadingNumber(const QString& text)
{
    int i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' ')) ++i;
    // The sign is kept apart from the digits, so "  -12a" is collected as 12 and returned as -12,
    // and a lone "-" gives 0.
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    // The cap is applied after each digit, so value * 10 never starts from more than 1,000,000,000
    // and cannot overflow 64 bits however long the text is. The loop ends at the first character
    // that is not a digit.
    for (; i < text.size() && text.at(i).isDigit(); ++i) value = qMin<qint64>(value * 10 + text.at(i).digitValue(), 1'000'000'000);
    return negative ? -value : value;
}

// The parent widget owns the frame, as it does the widgets of the other helpers below, so nothing
// here is deleted by hand.
QFrame* makeFrame(QWidget* parent, const char* name, bool border = true)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(border ? QFrame::StyledPanel : QFrame::NoFrame);
    return frame;
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QComboBox* makeList(QWidget* parent, const char* name)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setEditable(false);
    return combo;
}

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    // QDialog makes its push buttons auto-default, and Enter in a text box would then press one of
    // them. Switching this off keeps Enter in the time box from adding a zone or closing the
    // dialog.
    button->setAutoDefault(false);
    return button;
}

} // namespace

frmDefineFunction& frmDefineFunction::instance()
{
    // Only builds the window. Form_Load waits for ShowModeless, because the setters must have run
    // before the connections and the group flag are passed on. s_instance is a QPointer and
    // becomes null by itself when the window is destroyed.
    if (!s_instance) s_instance = new frmDefineFunction;
    return *s_instance;
}

bool frmDefineFunction::isLoaded() { return !s_instance.isNull(); }

void frmDefineFunction::Unload() { lifecycle::unloadShared(s_instance, &frmDefineFunction::Form_Unload); }

frmDefineFunction::frmDefineFunction()
    : QDialog(nullptr, lifecycle::kFixedDialogFlags)
{
    platform::window::useDesignFont(this);
    setObjectName(QStringLiteral("frmDefineFunction"));
    setWindowTitle(QStringLiteral("Define Function"));
    setModal(false);
    setFixedSize(platform::window::twipsToPixelsX(8280), platform::window::twipsToPixelsY(4920));

    const char* captions1[] = {"Function Category:", "Function:", "Controller:"};
    for (int i = 0; i < 3; ++i) Label1[i] = makeLabel(this, QStringLiteral("Label1_%1").arg(i), QString::fromUtf8(captions1[i]));
    place(Label1[0], 120, 150, 1575, 255);
    place(Label1[1], 120, 555, 1575, 255);
    for (int i = 0; i < 2; ++i) {
        CmbFunctionDef[i] = makeList(this, i == 0 ? "CmbFunctionDef_0" : "CmbFunctionDef_1");
        // Positions are in twips: the category list sits at 90 and the function list at 90 + 405 =
        // 495.
        place(CmbFunctionDef[i], 1755, 90 + i * 405, 4695, 315);
    }
    Label2 = makeLabel(this, QStringLiteral("Label2"),
                       QStringLiteral("Select function. Then select a Door Group or Control Zones to apply function to."));
    Label2->setWordWrap(true);
    place(Label2, 120, 930, 6330, 255);

    // The three frames lie over one area; the controller shows the one the function needs.
    fraControlZone = makeFrame(this, "fraControlZone");
    fraSingleParmController = makeFrame(this, "fraSingleParmController");
    fraSingleParm = makeFrame(this, "fraSingleParm");
    for (QFrame* f : {fraControlZone, fraSingleParmController, fraSingleParm}) place(f, 120, 1260, 6600, 3480);

    // This label is made with the other two captions but belongs to the control zone frame. It is
    // moved there before it is placed, since its coordinates count from the frame's corner, and it
    // then shows and hides with the frame.
    Label1[2]->setParent(fraControlZone);
    place(Label1[2], 120, 210, 1095, 255);
    cmbController = makeList(fraControlZone, "cmbController");
    place(cmbController, 1260, 150, 2355, 315);
    lblCZOrGroup = makeLabel(fraControlZone, QStringLiteral("lblCZOrGroup"), QStringLiteral("Control Zone:"));
    place(lblCZOrGroup, 120, 615, 1095, 255);
    cmbControlZone = makeList(fraControlZone, "cmbControlZone");
    place(cmbControlZone, 1260, 555, 2355, 315);
    lblDeadmanTime = makeLabel(fraControlZone, QStringLiteral("lblDeadmanTime"), QStringLiteral("Time (Sec)"));
    place(lblDeadmanTime, 3735, 615, 915, 255);
    txtDeadmantime = new QLineEdit(QStringLiteral("0"), fraControlZone);
    txtDeadmantime->setObjectName(QStringLiteral("txtDeadmantime"));
    txtDeadmantime->setMaxLength(5);
    place(txtDeadmantime, 4650, 555, 735, 315);
    cmdAdd = makeButton(fraControlZone, QStringLiteral("cmdAdd"), QStringLiteral("&Add"));
    place(cmdAdd, 5490, 150, 975, 345);
    cmdRemove = makeButton(fraControlZone, QStringLiteral("cmdRemove"), QStringLiteral("&Remove"));
    place(cmdRemove, 5490, 555, 975, 345);
    lvwZones = new controls::ListView(fraControlZone);
    lvwZones->setObjectName(QStringLiteral("lvwZones"));
    lvwZones->setView(controls::lvwReport);
    lvwZones->setFullRowSelect(true);
    lvwZones->setLabelEdit(controls::lvwManual);
    lvwZones->Move(120, 1005, 6345, 2355);
    lvwZones->ColumnHeaders().Add(0, QStringLiteral("Controller"), QStringLiteral("Controller"), 3000);
    lvwZones->ColumnHeaders().Add(0, QStringLiteral("ControlZone"), QStringLiteral("Control Zone"), 3000);

    lblSingleParm = makeLabel(fraSingleParmController, QStringLiteral("lblSingleParm"), QString());
    place(lblSingleParm, 120, 210, 1575, 255);
    cmbSingleParmIndexedCmd = makeList(fraSingleParmController, "cmbSingleParmIndexedCmd");
    place(cmbSingleParmIndexedCmd, 1755, 150, 2595, 315);
    // Lies over cmbSingleParmIndexedCmd: the frame's top of 120 plus the inner combo's 30 gives
    // 150, the top of the combo beneath, and both start at 1755. It has no border, so either list
    // looks the same in that place. It must be made after that combo to lie above it.
    fraSingleParmThreatLevel = makeFrame(fraSingleParmController, "fraSingleParmThreatLevel", false);
    place(fraSingleParmThreatLevel, 1755, 120, 2715, 375);
    cmbsingleParmThreatLevel = makeList(fraSingleParmThreatLevel, "cmbsingleParmThreatLevel");
    place(cmbsingleParmThreatLevel, 0, 30, 2595, 315);
    const char* lists[] = {"Selected Controllers", "All Controllers"};
    for (int i = 0; i < 2; ++i) {
        Label11[i] = makeLabel(fraSingleParmController, QStringLiteral("Label11_%1").arg(i), QString::fromUtf8(lists[i]));
        // The two columns start at 120 and 120 + 3720 = 3840. The first ends at 120 + 2595 = 2715,
        // which leaves the gap where the arrow buttons stand at 2880.
        place(Label11[i], 120 + i * 3720, 660, 2595, 255);
        lstControllers[i] = new QListWidget(fraSingleParmController);
        lstControllers[i]->setObjectName(QStringLiteral("lstControllers_%1").arg(i));
        // Sorting stays on, so an entry moved between the lists takes its alphabetical place and
        // its row number says nothing about when it was added.
        lstControllers[i]->setSortingEnabled(true);
        lstControllers[i]->setSelectionMode(QAbstractItemView::ExtendedSelection);
        place(lstControllers[i], 120 + i * 3720, 915, 2595, 2430);
    }
    const char* arrows[] = {"<<", ">>"};
    for (int i = 0; i < 2; ++i) {
        cmdMoveController[i] = makeButton(fraSingleParmController, QStringLiteral("cmdMoveController_%1").arg(i),
                                          QString::fromLatin1(arrows[i]));
        place(cmdMoveController[i], 2880, 1500 + i * 510, 795, 375);
    }

    lblOptionalParm = makeLabel(fraSingleParm, QStringLiteral("lblOptionalParm"), QString());
    place(lblOptionalParm, 120, 210, 1575, 255);
    txtOptionalParm = new QLineEdit(QStringLiteral("txtOptionalParm"), fraSingleParm);
    txtOptionalParm->setObjectName(QStringLiteral("txtOptionalParm"));
    // The text box and the combo below share one place and both start hidden. The controller
    // receives both in Form_Load, so a change to one position has to be made to the other too.
    txtOptionalParm->hide();
    place(txtOptionalParm, 1755, 150, 2595, 315);
    CmbOptionalParm = makeList(fraSingleParm, "CmbOptionalParm");
    CmbOptionalParm->hide();
    place(CmbOptionalParm, 1755, 150, 2595, 315);

    OKButton = makeButton(this, QStringLiteral("OKButton"), QStringLiteral("OK"));
    place(OKButton, 6885, 90, 1215, 375);
    CancelButton = makeButton(this, QStringLiteral("CancelButton"), QStringLiteral("Cancel"));
    place(CancelButton, 6885, 555, 1215, 375);
    Command1 = makeButton(this, QStringLiteral("Command1"), QStringLiteral("&Help"));
    place(Command1, 6885, 1020, 1215, 375);

    Customization = new core::ScreenCustomization(this, QStringLiteral("frmDefineFunction"),
                                                  core::CustomizationFormId::frmDefineFunction);
    for (QLabel* l : {Label1[0], Label1[1], Label1[2], Label11[0], Label11[1], Label2, lblCZOrGroup, lblDeadmanTime,
                      lblOptionalParm, lblSingleParm})
        Customization->addLabel(l);
    for (QWidget* c : std::initializer_list<QWidget*>{OKButton, CancelButton, Command1, cmdAdd, cmdRemove,
                                                      cmdMoveController[0], cmdMoveController[1], fraControlZone,
                                                      fraSingleParm, fraSingleParmController, fraSingleParmThreatLevel,
                                                      txtDeadmantime, txtOptionalParm, lvwZones})
        Customization->addControl(c);
    for (QWidget* c : std::initializer_list<QWidget*>{cmbController, cmbControlZone, CmbFunctionDef[0], CmbFunctionDef[1],
                                                      CmbOptionalParm, cmbSingleParmIndexedCmd, cmbsingleParmThreatLevel,
                                                      lstControllers[0], lstControllers[1]})
        Customization->addControl(c, true);
    Customization->setCancelButton(CancelButton);

    // Key presses for the box pass through eventFilter first, where unwanted characters can be
    // dropped before the box sees them.
    txtDeadmantime->installEventFilter(this);
    // The combos use activated, which Qt emits only for a choice made by the user. With
    // currentIndexChanged the handlers would also run whenever code fills a combo or sets its
    // selection.
    connect(CmbFunctionDef[0], QOverload<int>::of(&QComboBox::activated), this, [this]() { CmbFunctionDef_Click(0); });
    connect(CmbFunctionDef[1], QOverload<int>::of(&QComboBox::activated), this, [this]() { CmbFunctionDef_Click(1); });
    connect(cmbController, QOverload<int>::of(&QComboBox::activated), this, [this]() { cmbController_Click(); });
    connect(CmbOptionalParm, QOverload<int>::of(&QComboBox::activated), this, [this]() { CmbOptionalParm_Click(); });
    connect(cmdAdd, &QPushButton::clicked, this, [this]() { cmdAdd_Click(); });
    connect(cmdRemove, &QPushButton::clicked, this, [this]() { cmdRemove_Click(); });
    connect(cmdMoveController[0], &QPushButton::clicked, this, [this]() { cmdMoveController_Click(0); });
    connect(cmdMoveController[1], &QPushButton::clicked, this, [this]() { cmdMoveController_Click(1); });
    connect(OKButton, &QPushButton::clicked, this, [this]() { OKButton_Click(); });
    connect(CancelButton, &QPushButton::clicked, this, [this]() { CancelButton_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this]() { Command1_Click(); });
    // Unlike textEdited, textChanged also fires for text set in code, so a time written into the
    // box by the controller is bounded as well.
    connect(txtDeadmantime, &QLineEdit::textChanged, this, [this]() { txtDeadmantime_Change(); });
}

hostapi::FunctionDefinitionController& frmDefineFunction::controller()
{
    // Created on demand because the setters may call this before the window is loaded. Form_Unload
    // drops the reference.
    if (!m_Controller) m_Controller = hostapi::CreateObject<hostapi::FunctionDefinitionController>();
    return *m_Controller;
}

void frmDefineFunction::setParent(CredentialEditorCallbacks* ParentObject) { m_Parent.set(ParentObject); }
// Only stored here, as is the database connection below; Form_Load hands both to the controller.
// One set after loading would not reach it.
void frmDefineFunction::setNTConnection(hostapi::NTConnectionPtr host) { m_NTConnection = std::move(host); }
void frmDefineFunction::setDBConnection(adodb::ConnectionPtr connection) { m_DBConnection = std::move(connection); }
void frmDefineFunction::setCurrentFunction(hostapi::CredentialFunctionPtr oFunction) { controller().setCurrentFunction(std::move(oFunction)); }
void frmDefineFunction::setExistingFunctionCollection(std::shared_ptr<hostapi::CredentialFunctionCollection> functions)
{
    controller().setExistingFunctionCollection(std::move(functions));
}
void frmDefineFunction::setIsNew(bool IsNewFunction) { controller().setIsNew(IsNewFunction); }
// Read once, by Initialize in Form_Load, so it has no effect when set after the first showing.
void frmDefineFunction::setIsFunctionGroup(bool IsFG) { m_IsFunctionGroup = IsFG; }

void frmDefineFunction::Callback(QVariant& Component, QVariant& Id, QVariant& vAction, QVariant& Name)
{
    controller().Callback(Component, Id, vAction, Name);
}

void frmDefineFunction::ShowModeless()
{
    // A second call on a loaded window skips the loading and just shows, centres and activates it,
    // leaving the definition in progress as it is.
    if (!m_Loaded) Form_Load();
    show();
    lifecycle::centre(this, m_Parent.window());
    activateWindow();
}

void frmDefineFunction::Form_Load()
{
    // Set before the work starts, so a later ShowModeless does not load this window again, even
    // when a step below has failed.
    m_Loaded = true;
    core::ErrorFrame frame(QStringLiteral("frmDefineFunction.Form_Load"));
    frame.run([&](core::Step& step) {
        step(1);
        winId();   // the window exists, so that its owner can be set
        // Remembered so that Form_Unload can put the former owner back. A QPointer holds it
        // because that window may be destroyed while this dialog is open.
        m_PreviousOwner = platform::window::ownerOf(this);
        if (QWidget* owner = m_Parent.window()) platform::window::setOwner(this, owner);
        step(2);
        Customization->LoadCustomResources(core::CustomizationFormId::frmDefineFunction);
        step(3);
        hostapi::FunctionDefinitionController& c = controller();
        c.setDBConnection(m_DBConnection);
        step(4);
        c.setNTConnection(m_NTConnection);
        step(5);
        c.setForm(this);
        step(6);
        // The pairs are easy to swap: in CmbFunctionDef index 0 is the category and 1 the
        // function, and in lstControllers 0 holds the selected controllers and 1 all of them.
        hostapi::FunctionDefinitionControls bound;
        bound.CmbFunction = CmbFunctionDef[1];
        bound.CmbCategory = CmbFunctionDef[0];
        bound.cmbControlZone = cmbControlZone;
        bound.cmbController = cmbController;
        bound.CmbOptionalParm = CmbOptionalParm;
        bound.cmbSingleParmIndexedCmd = cmbSingleParmIndexedCmd;
        bound.lvwZones = lvwZones;
        bound.lstSelectedControllers = lstControllers[0];
        bound.lstAllControllers = lstControllers[1];
        bound.cmbsingleParmThreatLevel = cmbsingleParmThreatLevel;
        bound.txtDeadmantime = txtDeadmantime;
        bound.txtOptionalParm = txtOptionalParm;
        bound.lblOptionalParm = lblOptionalParm;
        bound.lblDeadmanTime = lblDeadmanTime;
        bound.lblSingleParm = lblSingleParm;
        bound.fraControlZone = fraControlZone;
        bound.fraSingleParm = fraSingleParm;
        bound.fraSingleParmController = fraSingleParmController;
        bound.fraSingleParmThreatLevel = fraSingleParmThreatLevel;
        c.BindControls(this, bound);
        step(7);
        // Comes last, since by now the controller has its connections, the form and the bound
        // controls to work on.
        c.Initialize(m_IsFunctionGroup, 0);
    });
}

void frmDefineFunction::Form_Unload()
{
    m_Parent.reset();
    m_Controller.reset();
    m_NTConnection.reset();
    m_DBConnection.reset();
    // Errors are ignored here so that a failure to restore the owner does not keep the localizer
    // below from being released.
    core::IgnoreErrors([this] { platform::window::setOwner(this, m_PreviousOwner); });
    Customization->ReleaseLocalizer();
}

template <class F>
void frmDefineFunction::forward(const char* handler, F&& fn)
{
    // The frame's name is put together from the handler's, for example
    // "frmDefineFunction.cmdAdd_Click", so the string passed in has to follow any renaming of the
    // method. controller() is called inside the frame, so a failure to create it is covered too.
    core::ErrorFrame frame(QStringLiteral("frmDefineFunction.") + QLatin1String(handler));
    frame.run([&](core::Step& step) {
        step(1);
        fn(controller());
    });
}

// Index is the position in CmbFunctionDef: 0 reports a new category, any other value a new
// function.
void frmDefineFunction::CmbFunctionDef_Click(int16_t Index)
{
    forward("CmbFunctionDef_Click", [Index](hostapi::FunctionDefinitionController& c) {
        if (Index == 0) c.FunctionCategoryClick();
        else c.FunctionClick();
    });
}

void frmDefineFunction::cmbController_Click()
{
    forward("cmbController_Click", [](hostapi::FunctionDefinitionController& c) { c.ControllerClick(); });
}

void frmDefineFunction::CmbOptionalParm_Click()
{
    forward("CmbOptionalParm_Click", [](hostapi::FunctionDefinitionController& c) { c.OptionalParmClick(); });
}

void frmDefineFunction::cmdAdd_Click()
{
    forward("cmdAdd_Click", [](hostapi::FunctionDefinitionController& c) { c.AddZone(); });
}

void frmDefineFunction::cmdRemove_Click()
{
    forward("cmdRemove_Click", [](hostapi::FunctionDefinitionController& c) { c.RemoveZone(); });
}

// Index 0 is "<<", which points from all controllers on the right to the selected ones on the left
// and so selects; ">>" takes them back out.
void frmDefineFunction::cmdMoveController_Click(int16_t Index)
{
    forward("cmdMoveController_Click", [Index](hostapi::FunctionDefinitionController& c) {
        if (Index == 0) c.SelectControllers();
        else c.DeselectControllers();
    });
}

// formCanceled goes in as the dialog's own result and is read again by OK after the call, so the
// editor can turn it to true. Returns false only when an answer has already been settled.
// m_Answered is not set here: after an OK that the editor turns down, the dialog stays open and
// must be able to answer again.
bool frmDefineFunction::answer(bool& formCanceled)
{
    if (m_Answered) return false;
    // Looks at m_Controller directly, so that answering does not create a controller just to ask
    // it; without one the function counts as not new.
    bool isNew = m_Controller ? m_Controller->IsNew() : false;
    if (CredentialEditorCallbacks* editor = m_Parent.get()) editor->Callback_DefineFunction(formCanceled, isNew);
    return true;
}

void frmDefineFunction::unloadAnswered()
{
    // The flag is set before the unload, so a close event raised on the way finds it set and sends
    // no second answer.
    m_Answered = true;
    Unload();
}

void frmDefineFunction::OKButton_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmDefineFunction.OKButton_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        // A refused definition stays open for correction and answers nothing: the editor stays
        // disabled under the dialog that still holds it.
        if (!controller().Apply()) return;
        step(2);
        bool formCanceled = false;
        if (!answer(formCanceled)) return;
        step(3);
        // A true value here comes from the editor and keeps the dialog open with its entries.
        // Otherwise the window goes, also when there is no editor to call.
        if (!formCanceled) unloadAnswered();
    });
}

void frmDefineFunction::CancelButton_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmDefineFunction.CancelButton_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        bool formCanceled = true;
        // Neither the result nor formCanceled is looked at afterwards: the editor can hold back an
        // OK, but not a Cancel.
        answer(formCanceled);
        step(2);
        unloadAnswered();
    });
}

// QDialog calls this for Escape and would merely hide the window. Going through Cancel gives the
// editor its answer and unloads the dialog.
void frmDefineFunction::reject() { CancelButton_Click(); }

void frmDefineFunction::closeEvent(QCloseEvent* event)
{
    // The base handler is not called, because QDialog would call reject() from it and run the
    // Cancel path on top of this one.
    event->accept();
    if (s_instance != this) return;   // an unload already under way answers nothing more
    core::ErrorFrame frame(QStringLiteral("frmDefineFunction.Form_QueryUnload"));
    frame.run([&](core::Step& step) {
        step(1);
        bool formCanceled = true;
        answer(formCanceled);
    });
    // Stands outside the frame, so that an error caught while answering does not leave the window
    // loaded.
    unloadAnswered();
}

void frmDefineFunction::Command1_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmDefineFunction.Command1_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        core::Host().ShowHelp(41);
    });
}

void frmDefineFunction::txtDeadmantime_KeyPress(int16_t& KeyAscii) { mPublic::DigitsOnlyKeyFilter(KeyAscii); }

void frmDefineFunction::txtDeadmantime_Change()
{
    // The time is kept within 0 and 65000 seconds, the caret where the operator had it.
    const int caret = txtDeadmantime->cursorPosition();
    // "70000" becomes "65000" and "-5" becomes "0". An empty box reads as 0, which is within
    // bounds, so it stays empty while the operator retypes.
    const qint64 value = leadingNumber(txtDeadmantime->text());
    QString bounded;
    if (value > kDeadmanMaximum) bounded = QString::number(kDeadmanMaximum);
    else if (value < 0) bounded = QStringLiteral("0");
    if (bounded.isNull()) return;
    {
        // Without the blocker setText would emit textChanged and enter this handler again.
        const QSignalBlocker quiet(txtDeadmantime);
        txtDeadmantime->setText(bounded);
    }
    // setText moves the caret to the end, so it is put back, but not past the new text: with "-5"
    // and the caret at 2, the text "0" allows only 1.
    txtDeadmantime->setCursorPosition(qMin(caret, int(bounded.size())));
}

bool frmDefineFunction::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtDeadmantime && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        // Keys without a character, such as the arrows, have empty text and pass straight on.
        // Control combinations are let through so that copy and paste keep working.
        if (typed.size() == 1 && !static_cast<QKeyEvent*>(event)->modifiers().testFlag(Qt::ControlModifier)) {
            int16_t key = static_cast<int16_t>(typed.at(0).unicode());
            txtDeadmantime_KeyPress(key);
            // The key filter takes the key by reference, and a 0 coming back means it was refused.
            // Returning true then stops the event before the box inserts anything.
            if (key == 0) return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
