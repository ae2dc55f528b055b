// The person editor panel's frame: its windows and their layout, the shared instance and the dialog
// hosts' own, the dirty state and its buttons, the name fields, Esc, Cancel, Undo, reload, the relays.
#include "person/frmPerson.h"

#include "core/AppState.h"
#include "core/Customization.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/Locks.h"
#include "core/Permissions.h"
#include "core/Reports.h"
#include "folders/mPersonFolderSupport.h"
#include "person/PanelLayout.h"
#include "person/PersonRecord.h"
#include "platform/controls/Control.h"
#include "platform/controls/ImageList.h"
#include "platform/controls/TabStrip.h"
#include "platform/imaging/Imaging.h"
#include "platform/ui/Ui.h"
#include "platform/window/Window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

// Holds the shared editor only; panels that dialogs create for themselves are not entered here.
// The pointer clears itself when the editor is destroyed, so instance() then builds a new one.
QPointer<frmPerson>& theInstance()
{
    static QPointer<frmPerson> instance;
    return instance;
}

// Outlives the shared editor, so one created after an Unload gets the same folder.
QString& sharedPhotoPath()
{
    static QString path;
    return path;
}

const bool registered = [] {
    core::AddResetHook([] { sharedPhotoPath().clear(); });
    return true;
}();

// The error for optional parent members that a host does not override. A caller that can do
// without the member has to catch it, as SetAppBusy does.
platform::ComError memberMissing()
{
    return platform::ComError(438, QStringLiteral("Object doesn't support this property or method"),
                              QStringLiteral("Tessivar"));
}

// The design captions of the tabs, keys "k0" to "k12".
QString designCaption(int n)
{
    if (n == 0) return QStringLiteral("General");
    if (n == 11) return QStringLiteral("Groups");
    if (n == 12) return QStringLiteral("Additional Images");
    return QStringLiteral("TAB %1").arg(n);
}

// The title and suffix combos take up to this many characters.
constexpr int kNameComboMaxLength = 32;

} // namespace

// ---- Parent members a host may lack ----

void PersonEditorParent::SetAppBusy(bool) { throw memberMissing(); }
void PersonEditorParent::Callback_SetTemplateName(const QString&) { throw memberMissing(); }
QString PersonEditorParent::Callback_GetTemplateName() { throw memberMissing(); }

// ---- Instances ----

frmPerson& frmPerson::instance()
{
    // Creates the editor and its windows but does not load it: resources, field definitions and
    // the folder tree come with Load.
    auto& instance = theInstance();
    if (!instance) {
        instance = new frmPerson;
        instance->setPhotoFolder(sharedPhotoPath());
    }
    return *instance;
}

bool frmPerson::exists() { return !theInstance().isNull(); }

void frmPerson::Unload()
{
    frmPerson* editor = theInstance();
    if (!editor) return;
    // Cleared before the teardown, so that exists() is already false and instance() makes a fresh
    // editor while this one waits for its deferred deletion.
    theInstance() = nullptr;
    editor->Form_Unload();
    editor->ShowPersonTab(false);
    // The caller may still be inside one of the editor's own calls.
    editor->deleteLater();
}

void frmPerson::setPhotoPath(const QString& path)
{
    sharedPhotoPath() = path;
    // The test comes first because instance() would otherwise create an editor merely to hand it a
    // path.
    if (exists()) instance().setPhotoFolder(path);
}

QString frmPerson::PhotoPath() { return sharedPhotoPath(); }

frmPerson::frmPerson()
{
    platform::window::useDesignFont(this);
    setObjectName(QStringLiteral("frmPerson"));
    buildWindows();
}

frmPerson::~frmPerson()
{
    // Form_Unload releases these too. The call here covers a panel that is destroyed without
    // having been unloaded, so the release has to bear running twice.
    ReleaseImageObjects();
    // The windows that moved into a host's container are destroyed with the panel, not with the host.
    auto dropMoved = [this](QWidget* w) {
        // Windows that still belong to the panel are left to Qt, which deletes children with their
        // parent.
        if (w && w->parent() != this) delete w;
    };
    dropMoved(tabsPerson);
    for (auto& c : picContainer) dropMoved(c);
    dropMoved(picCommonFooter);
}

// Creates every window hidden and wires its signals. The tab containers come first because the
// builders that follow put their controls into them, and the key filter comes last because it
// covers only what exists by then.
void frmPerson::buildWindows()
{
    using namespace person_layout;
    tabsPerson = new controls::TabStrip(this);
    tabsPerson->setObjectName(QStringLiteral("tabsPerson"));
    tabsPerson->Move(0, 0, TabStripWidth, TabStripHeight);
    for (int n = 0; n < TabCount; ++n)
        tabsPerson->Tabs().Add(0, QStringLiteral("k%1").arg(n), designCaption(n));
    connect(tabsPerson, &controls::TabStrip::BeforeClick, this, [this](bool*) { tabsPerson_BeforeClick(); });
    connect(tabsPerson, &controls::TabStrip::Click, this, [this] { tabsPerson_Click(); });
    tabsPerson->hide();

    for (int n = 0; n < TabCount; ++n) {
        picContainer[n] = new controls::Control(this);
        picContainer[n]->setObjectName(QStringLiteral("picContainer%1").arg(n));
        picContainer[n]->setAutoFillBackground(true);
        picContainer[n]->hide();
    }
    buildGeneralTab(picContainer[0]);
    buildGrids();
    buildImageControls(picContainer[0]);
    buildAdditionalImagesTab(picContainer[12]);
    buildGroupEditWindows(picContainer[0]);

    tvwGroupFolderAccess = new controls::TreeView(picContainer[11]);
    tvwGroupFolderAccess->setObjectName(QStringLiteral("tvwGroupFolderAccess"));
    imlGroupFolderAccess = new controls::ImageList(this);
    connect(tvwGroupFolderAccess, &controls::TreeView::NodeCheck, this,
            [this](controls::Node node) { tvwGroupFolderAccess_NodeCheck(node); });
    connect(tvwGroupFolderAccess, &controls::TreeView::MouseDown, this, [this] { tvwGroupFolderAccess_MouseDown(); });
    connect(tvwGroupFolderAccess, &controls::TreeView::MouseUp, this, [this] { tvwGroupFolderAccess_MouseUp(); });

    picCommonFooter = new controls::Control(this);
    picCommonFooter->setObjectName(QStringLiteral("picCommonFooter"));
    picCommonFooter->setAutoFillBackground(true);
    picCommonFooter->setHeight(FooterHeight);
    auto button = [this](const QString& name, const QString& caption) {
        auto* b = new QPushButton(caption, picCommonFooter);
        b->setObjectName(name);
        // Buttons start hidden; ShowPersonTab chooses those that suit the mode.
        b->hide();
        return QPointer<QPushButton>(b);
    };
    cmdScan = button(QStringLiteral("cmdScan"), QStringLiteral("Scan"));
    cmdUndo = button(QStringLiteral("cmdUndo"), QStringLiteral("&Undo"));
    cmdApply = button(QStringLiteral("cmdApply"), QStringLiteral("A&pply"));
    cmdHelp = button(QStringLiteral("cmdHelp"), QStringLiteral("&Help"));
    cmdOK[0] = button(QStringLiteral("cmdOK0"), QStringLiteral("OK"));
    cmdCancel = button(QStringLiteral("cmdCancel"), QStringLiteral("Cancel"));
    cmdOK[1] = button(QStringLiteral("cmdOK1"), QStringLiteral("Apply"));
    // Apply, Undo and the second OK button stay disabled until RecordChanged reports a change.
    cmdApply->setEnabled(false);
    cmdUndo->setEnabled(false);
    cmdOK[1]->setEnabled(false);
    connect(cmdUndo, &QPushButton::clicked, this, [this] { cmdUndo_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { CmdHelp_Click(); });
    for (int i = 0; i < 2; ++i) connect(cmdOK[i], &QPushButton::clicked, this, [this, i] { CmdOK_Click(i); });
    connect(cmdScan, &QPushButton::clicked, this, [this] { cmdScan_Click(); });
    picCommonFooter->hide();

    Customization = new core::ScreenCustomization(this, QStringLiteral("frmPerson"), core::CustomizationFormId::frmPerson);
    Customization->setDesignModeRelay({}, [this] { putTabStripFirstInTabOrder(); });
    registerDesignControls();
    registerImageDesignControls();
    buildCredentialShortcuts(picContainer[0]);

    // Reaches all descendants that exist now. A control created later gets no Esc handling unless
    // it is passed to watchKeys.
    for (QWidget* w : findChildren<QWidget*>()) watchKeys(w);
}

void frmPerson::watchKeys(QWidget* widget)
{
    if (widget) widget->installEventFilter(this);
}

// The panel previews the keys of its controls, wherever its windows live.
bool frmPerson::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Handled once, where it was typed: it goes no further up the windows.
        Form_KeyPress(27);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmPerson::Load()
{
    if (loaded_) return;
    // Set before the work starts, so that a nested call does not load twice. A load that fails is
    // not repeated by a later call either.
    loaded_ = true;
    Form_Load();
}

void frmPerson::Form_Load()
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.Form_Load"));
    frame.run([&](core::Step& step) {
        step(1);
        // Runs while the tabs still bear their design captions. The default captions are cached
        // further down, after LoadCustomResources has worked on the strip.
        CacheTabPermissionNames(*tabsPerson);
        CreateImageObjects();
        step(2);
        // Without a scanner object the Scan button stays hidden.
        cmdScan->hide();
        // The enabled state records the permission and decides below whether a scanner is created
        // at all. Whether the button is seen is settled in ShowPersonTab, which also asks for a
        // scanner object.
        cmdScan->setEnabled(mPublic::MyPermissionGranted(92, QStringLiteral("TSUseScanners")));
        step(3);
        if (cmdScan->isEnabled()) CreateScanner();
        step(5);
        LoadCustomResources(*tabsPerson, core::CustomizationFormId::frmPerson);
        step(6);
        CacheDefaultTabCaptions(*tabsPerson);
        step(7);
        LoadUserDefinedFieldSetups();
        step(8);
        cmbPersonName[0]->clear();
        for (int id : {2575, 2576, 2577, 2578}) cmbPersonName[0]->addItem(mPublic::GetResourceString(id));
        cmbPersonName[1]->clear();
        for (int id : {2579, 2580}) cmbPersonName[1]->addItem(mPublic::GetResourceString(id));
        // Clears the edit text after filling, so that no list entry stands as the title or suffix
        // of a person.
        for (auto& combo : cmbPersonName) combo->setEditText(QString());
        step(9);
        mPersonFolderSupport::InitGroupFolderAccessTree(*tvwGroupFolderAccess, *imlGroupFolderAccess);
    });
}

void frmPerson::Form_Unload()
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.Form_Unload"));
    frame.run([&](core::Step& step) {
        step(1);
        ReleaseImageObjects();
        step(2);
        if (m_ScannerObject) {
            m_ScannerObject->Release();
            m_ScannerObject.reset();
        }
        step(3);
        // From here on the relays and Cancel find no parent, so a panel being torn down no longer
        // calls its host.
        parent_ = nullptr;
        step(4);
        // Gives up the lock on the person last shown, so that it does not outlast the editor.
        mPublic::UnlockPerson(s_.CurrentHostUserId);
        step(5);
        ReleaseLocalizer();
    });
}

// ---- Embedding ----

void frmPerson::ReassignParentWindow(QWidget* container)
{
    // Null brings the windows back into the panel itself.
    QWidget* target = container ? container : this;
    auto move = [target](QWidget* w) {
        if (!w) return;
        // Qt hides a widget when its parent changes, so the state is noted first and restored
        // afterwards. isHidden is asked rather than isVisible, because a window inside a container
        // not yet on screen is never visible, even when it is meant to be shown.
        const bool shown = !w->isHidden();
        w->setParent(target);
        w->setVisible(shown);
    };
    move(tabsPerson);
    for (auto& c : picContainer) move(c);
    move(picCommonFooter);
}

// Derives all positions from the tab strip, so the strip must have its place and size before this
// is called.
void frmPerson::InitTabContainers()
{
    using namespace person_layout;
    const int top = tabsPerson->Top() + ContainerTopOffset;
    const int left = tabsPerson->Left() + ContainerLeftOffset;
    const int height = tabsPerson->Height() - ContainerHeightLoss;
    const int width = tabsPerson->Width() - ContainerWidthLoss;
    for (auto& c : picContainer) c->Move(left, top, width, height);
    // The footer overhangs the container's lower edge by 20: with top 100, height 400 and a footer
    // of 40 it starts at 480 and ends at 520, while the container ends at 500.
    picCommonFooter->Move(left, top + height - picCommonFooter->Height() + 20, width, picCommonFooter->Height());
    layoutFooter(*this);
    // Comes after layoutFooter so that the dialog's placing of its buttons has the last word.
    if (m_DialogButtons) placeDialogButtons();
    // Leaves 60 at the left, the top and the right. The lower edge falls at the container's height
    // less the footer's, which is 20 above the footer's top.
    tvwGroupFolderAccess->Move(60, 60, width - 120, height - picCommonFooter->Height() - 60);
    for (int t = 1; t <= UDFTabCount; ++t) sizeUDFGrid(t);
    layoutAdditionalImagesTab(width, height);
}

// Shows or hides the strip, the footer and the buttons of the current mode. Hiding also hides all
// containers, but showing brings none back: that is left to ShowTabContainer. The mode flags must
// be set before the call, since they choose the buttons.
void frmPerson::ShowPersonTab(bool Visible)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.ShowPersonTab"));
    frame.run([&](core::Step& step) {
        step(1);
        if (!Visible)
            for (auto& c : picContainer) c->hide();
        step(2);
        tabsPerson->setVisible(Visible);
        picCommonFooter->setVisible(Visible);
        step(3);
        if (m_ScannerObject) m_ScannerObject->AutoShow(Visible);
        // All are hidden first so that none remains from an earlier mode.
        step(4);
        for (QPushButton* b : {cmdOK[0].data(), cmdOK[1].data(), cmdCancel.data(), cmdApply.data(), cmdUndo.data()})
            b->hide();
        step(5);
        if (Visible && (s_.IsTemplateMode || s_.IsGroupEditMode)) {
            for (QPushButton* b : {cmdOK[0].data(), cmdOK[1].data(), cmdCancel.data(), cmdHelp.data()}) b->show();
        } else {
            // Also reached when hiding; the two buttons then stay unseen because their footer is
            // hidden.
            cmdApply->show();
            cmdUndo->show();
        }
        step(6);
        cmdScan->setVisible(Visible && m_ScannerObject);
    });
}

void frmPerson::ShowTabContainer(int n)
{
    // A number outside the range, such as -1, hides every container and shows none.
    for (int i = 0; i < TabCount; ++i)
        if (i != n) picContainer[i]->hide();
    if (n >= 0 && n < TabCount) {
        picContainer[n]->show();
        picContainer[n]->raise();
        // Raised last, because the footer lies over the lower part of the container that was just
        // brought to the front.
        picCommonFooter->raise();
    }
}

void frmPerson::tabsPerson_Click()
{
    const controls::Tab tab = tabsPerson->SelectedItem();
    if (!tab) return;
    // Goes by the key and not by the tab's position, so the right container is found even if the
    // strip holds fewer tabs: "k11" gives 11.
    ShowTabContainer(tab.Key().mid(1).toInt());
}

void frmPerson::selectFirstTab()
{
    // The collection counts from 1, and an empty strip has nothing to select.
    if (tabsPerson->Tabs().Count() > 0) tabsPerson->setSelectedItem(tabsPerson->Tabs().Item(1));
}

void frmPerson::HidePerson()
{
    ShowPersonTab(false);
    // A person no longer on view must not stay locked. CurrentHostUserId itself is left as it is.
    mPublic::UnlockPerson(s_.CurrentHostUserId);
}

// ---- Dirty state ----

void frmPerson::RecordChanged(bool Changed)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.RecordChanged"));
    frame.run([&](core::Step& step) {
        step(1);
        // Filling the controls sets off their change handlers, and those calls must not mark a
        // freshly loaded person as changed.
        if (s_.IsLoading) return;
        step(2);
        // A read-only record never becomes dirty, so its Apply and Undo buttons stay disabled
        // whatever the handlers report.
        s_.IsDirty = s_.ReadOnly ? false : Changed;
        step(3);
        cmdApply->setEnabled(s_.IsDirty);
        cmdOK[1]->setEnabled(s_.IsDirty);
        cmdUndo->setEnabled(s_.IsDirty);
    });
}

// ---- Name fields ----

void frmPerson::txtPersonName_KeyPress(int, int& keyAscii)
{
    if (keyAscii == ',' || keyAscii == '%') {
        QApplication::beep();
        // A key code of 0 tells the control to drop the key.
        keyAscii = 0;
    }
}

// Key presses already refuse commas, but pasted text does not pass that way: "Doe, John" becomes
// "Doe John". If setText raises the change again, the second pass finds no comma and ends.
void frmPerson::txtPersonName_Change(int index)
{
    RecordChanged(true);
    controls::TextBox* box = txtPersonName[index];
    // A pasted name loses its commas.
    if (box->text().contains(QLatin1Char(','))) {
        QString text = box->text();
        text.remove(QLatin1Char(','));
        box->setText(text);
        box->setCursorPosition(text.size());
    }
}

void frmPerson::cmbPersonName_KeyPress(int index, int& keyAscii)
{
    if (keyAscii == ',' || keyAscii == '%') {
        keyAscii = 0;
        return;
    }
    // At 32 characters only Backspace (8) still gets through; other keys are dropped.
    if (cmbPersonName[index]->currentText().size() >= kNameComboMaxLength && keyAscii != 8) keyAscii = 0;
}

void frmPerson::cmbPersonName_Change(int) { RecordChanged(true); }

// Catches text that grew too long without key presses, for example by pasting: 40 characters are
// cut to the first 32. The cut comes before the message, so a further loss of focus while the box
// is open finds the text within the limit.
void frmPerson::cmbPersonName_LostFocus(int index)
{
    controls::ComboBox* combo = cmbPersonName[index];
    if (combo->currentText().size() <= kNameComboMaxLength) return;
    combo->setEditText(combo->currentText().left(kNameComboMaxLength));
    ui::MsgBox(mPublic::GetResourceString(3425), ui::vbInformation);
}

void frmPerson::Form_KeyPress(int keyAscii)
{
    // Esc takes the same path as the Cancel button, so it has no effect in the ordinary editor,
    // where Cancel reports nothing.
    if (keyAscii == 27) cmdCancel_Click();
}

// ---- Cancel, Undo, reload ----

void frmPerson::cmdCancel_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.cmdCancel_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        // In design mode a click on the button only selects it for customizing.
        if (DesignMode()) return;
        step(2);
        if (!parent_) return;
        // Only group edit and template mode have a dialog to cancel; in the ordinary editor
        // nothing is sent. The callback is the last act because the host may unload the panel
        // during it.
        if (s_.IsGroupEditMode)
            parent_->Callback(QStringLiteral("GroupEdit"), 0, QStringLiteral("CANCEL"), QString());
        else if (s_.IsTemplateMode)
            parent_->Callback(QStringLiteral("PersonTemplate"), s_.CurrentHostUserId, QStringLiteral("CANCEL"), QString());
    });
}

void frmPerson::cmdUndo_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.cmdUndo_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        if (DesignMode()) return;
        step(2);
        // A cell edit that cannot be ended stops the undo, so that the record is not reloaded
        // beneath an open cell.
        if (!LeaveAllCellEdits()) return;
        step(3);
        // A person made from a template and not saved since is thrown away.
        if (s_.MadeFromTemplate) {
            // Such a person already has a record of its own, so undoing means deleting it rather
            // than reading it again. HidePerson then takes it off the screen and releases its
            // lock.
            mPublic::DeletePersonRecord(s_.CurrentHostUserId);
            HidePerson();
        } else
            ReloadPerson();
        step(5);
        UndoAllCheckMarks();
    });
}

void frmPerson::ReloadPerson()
{
    // -99 stands for a person not stored yet. There is nothing to read back, so an empty record is
    // started again in the same group and folder.
    if (s_.CurrentHostUserId == -99)
        AddNewPerson(s_.NewRecordGroupId, s_.NewRecordFolderId);
    else
        LoadPerson(s_.CurrentHostUserId, false);
    // Comes last, so that changes reported while the record was being filled in do not leave it
    // marked as dirty.
    RecordChanged(false);
}


// ---- Relays ----

void frmPerson::Callback(const QString& Component, int32_t Id, const QString& Operation, const QString& Data)
{
    // Only credential answers, matched by exact letter case, are passed to the host; others end
    // here.
    if (Component == QLatin1String("Credential") && parent_) parent_->Callback(Component, Id, Operation, Data);
}

void frmPerson::SetAppBusy(bool busy)
{
    // A host without SetAppBusy raises error 438 from the base class. The busy display is
    // optional, so the error is dropped and the caller's work goes on.
    core::IgnoreErrors([&] {
        if (parent_) parent_->SetAppBusy(busy);
    });
}
