/*
 * Builds and runs the application's main window: a two-by-two splitter holding the group and
 * folder tree, the people list, the credential list and the docked person editor. The constructor
 * creates and wires the controls; Load() then runs Form_Load once, which needs m_Parent to be set,
 * and Show() loads before it shows. Lambdas forward control events to handler methods of the
 * class. Closing goes through Unload() or closeEvent(), which share ConfirmClose(), Form_Unload()
 * and destroyWindow(), with loaded_ and unloading_ deciding what is left to do. The controls
 * measure in twips, so sizes are converted wherever a plain Qt widget needs pixels.
 */
#include "mainview/frmMainView.h"

#include "core/AppState.h"
#include "core/Customization.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/Preferences.h"
#include "core/Reports.h"
#include "credentialops/IDFStrings.h"
#include "folders/FolderEditing.h"
#include "folders/PersonSearchNodes.h"
#include "folders/mPersonFolderSupport.h"
#include "mainview/CredentialList.h"
#include "mainview/ListPictures.h"
#include "mainview/PeopleDrop.h"
#include "mainview/PeopleList.h"
#include "person/frmPersonTemplateList.h"
#include "platform/controls/Controls.h"
#include "platform/controls/quickfind/PelmarkQuickFind.h"
#include "platform/ui/Ui.h"
#include "platform/window/Window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QShortcut>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

namespace {

// Holds the one current window. A QPointer turns null by itself when the window is deleted, so no
// caller is left with a stale address. The reference returned lets instance() and destroyWindow()
// assign to it.
QPointer<frmMainView>& theInstance()
{
    static QPointer<frmMainView> instance;
    return instance;
}

using platform::window::pixelsToTwipsX;
using platform::window::pixelsToTwipsY;
using platform::window::twipsToPixelsX;
using platform::window::twipsToPixelsY;

// The designed sizes are in twips and go through twipsToPixelsX and twipsToPixelsY before they
// reach Qt.
constexpr int kDesignedWindowWidth = 12555;
constexpr int kDesignedWindowHeight = 10200;
// The tree's height as designed: the tree pane opens to it until the operator changes it.
constexpr int16_t kDesignedTreeHeight = 3615;
// What the quick-find box keeps free of the left column's width.
constexpr int kQuickFindMargin = 60;
constexpr int kDesignedLeftColumnWidth = 5400;
// Milliseconds between ticks of tmrTreeDragDrop, so at most five ticks a second.
constexpr int kDragScrollInterval = 200;

// Called where m_Parent is needed but null, so that a missing host surfaces as a ComError with
// number 91 instead of a null dereference. It does not return, so code after the check may use
// m_Parent freely.
[[noreturn]] void objectNotSet()
{
    throw platform::ComError(91, QStringLiteral("Object variable or With block variable not set"),
                             QStringLiteral("Tessivar"));
}

// ---- Pictures of the window definition ----

using mainview::blankPicture;
using mainview::personPicture;

// The two white bars cross at (8, 8), the centre of the disc: 7 + 2/2 across and 4 + 8/2 down.
// They are drawn after the disc, which would otherwise cover them.
QPixmap addPicture()
{
    QPixmap picture = blankPicture(16);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 160, 80));
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(7, 4, 2, 8));
    p.drawRect(QRectF(4, 7, 8, 2));
    return picture;
}

// The lens has its centre at (6, 6) and a radius of 4.5, so its outline crosses the diagonal near
// 9.2. The handle starts at 9.5, just outside it.
QPixmap searchPicture()
{
    QPixmap picture = blankPicture(16);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1.6));
    p.setBrush(QColor(190, 225, 250));
    p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    p.setPen(QPen(QColor(90, 70, 50), 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
    return picture;
}

// Drawn without antialiasing, so that the one-pixel lines stay sharp. The branches end at x = 7
// and the child boxes start at x = 8, so they touch without overlapping.
QPixmap explorePicture()
{
    QPixmap picture = blankPicture(16);
    QPainter p(&picture);
    p.setPen(QColor(60, 60, 60));
    p.drawLine(3, 4, 3, 13);
    p.drawLine(3, 8, 7, 8);
    p.drawLine(3, 13, 7, 13);
    p.fillRect(QRect(1, 1, 5, 4), QColor(200, 150, 40));
    p.fillRect(QRect(8, 6, 6, 4), QColor(240, 200, 90));
    p.fillRect(QRect(8, 11, 6, 4), QColor(240, 200, 90));
    return picture;
}

// The cursor pictures of a folder drag: a folder, and a folder under a "no" sign.
QPixmap dragPicture(bool noDrop)
{
    QPixmap picture = blankPicture(32);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(240, 200, 90));
    p.drawRect(QRectF(6.5, 10.5, 18, 12));
    p.drawRect(QRectF(6.5, 7.5, 7, 3));
    if (noDrop) {
        p.setPen(QPen(QColor(200, 30, 30), 3));
        // Without this the ring would be filled with the folder's yellow brush and hide the folder
        // below it.
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(4, 4, 24, 24));
        p.drawLine(QPointF(8, 24), QPointF(24, 8));
    }
    return picture;
}

QIcon mainWindowIcon()
{
    QPixmap picture = blankPicture(32);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    p.setBrush(QColor(60, 110, 200));
    p.drawRoundedRect(QRectF(2, 6, 28, 20), 3, 3);
    p.setBrush(QColor(245, 205, 165));
    p.drawEllipse(QRectF(6, 10, 8, 8));
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(QPointF(17, 12), QPointF(26, 12));
    p.drawLine(QPointF(17, 17), QPointF(24, 17));
    return QIcon(picture);
}

// The height of a plain widget (the person editor's tab strip), in twips.
int heightOf(const QWidget* widget) { return widget ? pixelsToTwipsY(widget->height()) : 0; }

} // namespace

// ---- Instance ----

frmMainView& frmMainView::instance()
{
    // Taken by reference, so that the new window is stored in the shared pointer. The pointer is
    // set only after the constructor has returned: code run by the constructor must not call
    // instance(), or it would start building a second window. The window returned may not be
    // loaded yet; that takes Load() or Show().
    auto& instance = theInstance();
    if (!instance) instance = new frmMainView;
    return *instance;
}

// Asks without creating a window. It turns false as soon as destroyWindow() clears the pointer,
// although the object itself lives on until Qt carries out the deferred delete.
bool frmMainView::exists() { return !theInstance().isNull(); }

// Returns true when the window is gone or already going, and false when the operator or a busy
// application keeps it open. With no window at all it returns true and creates none.
bool frmMainView::Unload()
{
    frmMainView* window = theInstance();
    if (!window || window->unloading_) return true;
    if (!window->loaded_) {
        // Never loaded: nothing was set up, so there is nothing to check or undo.
        window->destroyWindow();
        return true;
    }
    // ConfirmClose() answers true for "stay open", the opposite of this method's own result.
    if (window->ConfirmClose()) return false;
    // Set before Form_Unload, so that a nested Unload() or a close event arriving during the
    // unload returns early and does not run the steps twice.
    window->unloading_ = true;
    window->Form_Unload();
    window->destroyWindow();
    return true;
}

// Clears the shared pointer first: from here on instance() makes a fresh window while this one
// waits for its deletion. The comparison keeps a newer window's entry intact. Setting unloading_
// matters on the never-loaded paths, which come here without having set it.
void frmMainView::destroyWindow()
{
    if (theInstance() == this) theInstance() = nullptr;
    unloading_ = true;
    hide();
    // The unload may run inside one of the window's own handlers.
    deleteLater();
}

// Creates the controls but loads no data. Loading is left to Form_Load, so a window that was built
// and never loaded can be dropped without any unload steps.
frmMainView::frmMainView()
{
    platform::window::useDesignFont(this);
    buildControls();
    // Key preview: F5 reaches the window whichever of its controls has the focus, with any shift keys.
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::KeyboardModifiers(Qt::ControlModifier),
          Qt::KeyboardModifiers(Qt::AltModifier), Qt::ShiftModifier | Qt::ControlModifier,
          Qt::ShiftModifier | Qt::AltModifier, Qt::ControlModifier | Qt::AltModifier,
          Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier}) {
        // A key sequence matches its modifiers exactly, so F5 needs one shortcut for each
        // combination of Shift, Ctrl and Alt: 2 x 2 x 2 = 8. The lambda copies the modifiers,
        // because the loop variable is gone by the time the key is pressed.
        auto* shortcut = new QShortcut(QKeySequence(QKeyCombination(modifiers, Qt::Key_F5)), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this,
                [this, modifiers] { Form_KeyDown(controls::keyCodeOf(Qt::Key_F5), controls::shiftOf(modifiers)); });
    }
}

// Takes back the pointers to this window that the person editor and mPublic may hold. Both are
// compared first: deletion is deferred, so a newer window may have registered itself in the
// meantime, and its entries must stay.
frmMainView::~frmMainView()
{
    if (frmPerson::exists() && frmPerson::instance().ParentForm() == this) frmPerson::instance().setParentForm(nullptr);
    if (mPublic::g_MainView == this) mPublic::g_MainView = nullptr;
}

// False as long as there is no customization object.
bool frmMainView::DesignMode() const { return customization_ && customization_->DesignMode; }

// ---- The window definition ----

void frmMainView::buildControls()
{
    setObjectName(QStringLiteral("frmMainView"));
    setWindowTitle(QStringLiteral("Tessivar"));
    setWindowIcon(mainWindowIcon());
    resize(twipsToPixelsX(kDesignedWindowWidth), twipsToPixelsY(kDesignedWindowHeight));

    // The splitter, status bar and progress bar are children of this central widget, so they lie
    // within the client area of the main window.
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(client);

    ImageList1 = new controls::ImageList(this);
    ImageList1->setObjectName(QStringLiteral("ImageList1"));
    {
        // 1 a person, 2 a credential, 3 credentials without a person, 9 the rows that add one.
        const QPixmap pictures[9] = {personPicture(), mainview::credentialPicture(),
                                     mainview::ownerlessCredentialPicture(), blankPicture(16), blankPicture(16),
                                     blankPicture(16), blankPicture(16), blankPicture(16), addPicture()};
        for (const QPixmap& picture : pictures) ImageList1->ListImages().Add(0, QString(), picture);
    }
    // Stays empty here. Form_Load hands it to InitPersonFolderPane together with the tree.
    imlTreeViewIcons = new controls::ImageList(this);
    imlTreeViewIcons->setObjectName(QStringLiteral("imlTreeViewIcons"));
    imlSearch = new controls::ImageList(this);
    imlSearch->setObjectName(QStringLiteral("imlSearch"));
    // The toolbar buttons below refer to these pictures by the keys SEARCH and EXPLORE, so the
    // keys must match on both sides.
    imlSearch->ListImages().Add(0, QStringLiteral("SEARCH"), searchPicture());
    imlSearch->ListImages().Add(0, QStringLiteral("EXPLORE"), explorePicture());
    imgDrag = dragPicture(false);
    imgNoDrop = dragPicture(true);

    // Two columns of two panes, numbered down the columns: 0 and 1 on the left, 2 and 3 on the
    // right. The controls below are created as children of the panes, so the splitter has to come
    // first.
    Splitter = new controls::Splitter(client, {2, 2});
    Splitter->setObjectName(QStringLiteral("Splitter"));
    // The left column as designed: the tree above the people list, wide enough for the people's columns.
    Splitter->Panes(0).setWidth(kDesignedLeftColumnWidth);
    UpperLeftPane = Splitter->Panes(0).Control();
    LeftPane = Splitter->Panes(1).Control();
    RightTopPane = Splitter->Panes(2).Control();
    RightBottomPane = Splitter->Panes(3).Control();
    UpperLeftPane->setObjectName(QStringLiteral("UpperLeftPane"));
    LeftPane->setObjectName(QStringLiteral("LeftPane"));
    RightTopPane->setObjectName(QStringLiteral("RightTopPane"));
    RightBottomPane->setObjectName(QStringLiteral("RightBottomPane"));
    UpperLeftPane->setBackColor(Qt::white);
    LeftPane->setBackColor(Qt::white);
    RightTopPane->setBackColor(Qt::white);

    // Pane 0: the toolbar on its banner, the tree below.
    UpperLeftBanner = new controls::Panel(UpperLeftPane);
    UpperLeftBanner->setObjectName(QStringLiteral("UpperLeftBanner"));
    UpperLeftBanner->setHeight(BannerHeight);
    tbrSearch = new controls::Toolbar(UpperLeftBanner);
    tbrSearch->setObjectName(QStringLiteral("tbrSearch"));
    // Small pictures keep the toolbar within its banner.
    tbrSearch->view()->setIconSize(QSize(16, 16));
    tbrSearch->setImageList(imlSearch);
    tbrSearch->setToolTipText(QStringLiteral("Search"));
    tbrSearch->setShowTips(true);
    {
        controls::Button search = tbrSearch->Buttons().Add(0, QStringLiteral("SEARCH"), QStringLiteral("Search"),
                                                           controls::tbrDefault, QStringLiteral("SEARCH"));
        search.setToolTipText(QStringLiteral("Search for people"));
        controls::Button explore = tbrSearch->Buttons().Add(0, QStringLiteral("EXPLORE"), QStringLiteral("Explore"),
                                                            controls::tbrCheck, QStringLiteral("EXPLORE"));
        explore.setToolTipText(QStringLiteral("Show Person Groups and Folders"));
        // The tree pane is open as designed.
        explore.setValue(controls::tbrPressed);
    }
    // The banner carries the toolbar: the tree starts below both, so that a pane as high as the toolbar
    // shows the toolbar only.
    UpperLeftBanner->setHeight(qMax(BannerHeight, tbrSearch->Height()));
    tvwPersonFolders = new controls::TreeView(UpperLeftPane);
    tvwPersonFolders->setObjectName(QStringLiteral("tvwPersonFolders"));
    // The width of 3000 is provisional: UpperLeftPane_Resize fits the tree to its pane as soon as
    // the pane is resized.
    tvwPersonFolders->Move(0, UpperLeftBanner->Height(), 3000, kDesignedTreeHeight);
    tvwPersonFolders->setHideSelection(false);
    tvwPersonFolders->setLabelEdit(controls::tvwManual);
    // Starts equal to the tree's real height, so that a collapse before any other resize still has
    // a height to go back to.
    m_TreeHeight = kDesignedTreeHeight;

    // Pane 1: the quick-find box laid over its banner, the people list below.
    topLeftBanner = new controls::Panel(LeftPane);
    topLeftBanner->setObjectName(QStringLiteral("topLeftBanner"));
    topLeftBanner->setHeight(BannerHeight);
    PelmarkQuickFind1 = new PelmarkQuickFindControl::PelmarkQuickFind(LeftPane);
    PelmarkQuickFind1->setObjectName(QStringLiteral("PelmarkQuickFind1"));
    PelmarkQuickFind1->setHeight(BannerHeight - 30);
    lvwPeople = new controls::ListView(LeftPane);
    lvwPeople->setObjectName(QStringLiteral("lvwPeople"));
    lvwPeople->setTop(BannerHeight);
    lvwPeople->setView(controls::lvwReport);
    lvwPeople->setMultiSelect(true);
    lvwPeople->setFullRowSelect(true);
    lvwPeople->setHideSelection(false);
    lvwPeople->setLabelEdit(controls::lvwManual);
    // Both lists draw from ImageList1, which therefore has to be filled before this point.
    lvwPeople->setSmallIcons(ImageList1);
    // Column 0 is the last name, so the list starts sorted by last name, ascending.
    lvwPeople->setSortKey(0);
    lvwPeople->setSortOrder(controls::lvwAscending);
    {
        // The four widths add up to 5050 (2400 + 1400 + 550 + 700), which fits the left column's
        // 5400 with 350 to spare. Widening a column by more than that calls for a larger
        // kDesignedLeftColumnWidth.
        auto& columns = lvwPeople->ColumnHeaders();
        columns.Add(0, QStringLiteral("LastName"), QStringLiteral("Last Name"), 2400);
        columns.Add(0, QStringLiteral("FirstName"), QStringLiteral("First Name"), 1400);
        columns.Add(0, QStringLiteral("MiddleName"), QStringLiteral("M"), 550);
        columns.Add(0, QStringLiteral("HostUserId"), QStringLiteral("ID"), 700);
    }

    // Pane 2: the credentials of the person chosen.
    RightTopBanner = new controls::Panel(RightTopPane);
    RightTopBanner->setObjectName(QStringLiteral("RightTopBanner"));
    RightTopBanner->setHeight(BannerHeight);
    lvwCredentials = new controls::ListView(RightTopPane);
    lvwCredentials->setObjectName(QStringLiteral("lvwCredentials"));
    lvwCredentials->setTop(BannerHeight);
    lvwCredentials->setView(controls::lvwReport);
    lvwCredentials->setMultiSelect(true);
    lvwCredentials->setFullRowSelect(true);
    lvwCredentials->setHideSelection(false);
    lvwCredentials->setLabelEdit(controls::lvwManual);
    lvwCredentials->setSmallIcons(ImageList1);
    {
        using controls::Alignment;
        // One row of the column table: the key that code looks the column up by, the heading the
        // operator reads, the width and the alignment.
        struct Column {
            const char* key;
            const char* text;
            int width;
            Alignment alignment;
        };
        // Key and heading differ in places: the key Comment is shown as "Issue Status" and
        // ReferenceNum as "Stamp#". Code that looks for a column should go by the key. The order
        // here is the order on screen.
        const Column columns[] = {
            {"IDF", "IDF", 3000, Alignment::Left},
            {"ID", "ID", 700, Alignment::Left},
            {"Function", "Function", 2500, Alignment::Left},
            {"Description", "Description", 2000, Alignment::Left},
            {"Status", "Status", 1000, Alignment::Center},
            {"Comment", "Issue Status", 1440, Alignment::Left},
            {"ExpiresOn", "Expires On", 1500, Alignment::Left},
            {"LastAccess", "Last Access", 2000, Alignment::Left},
            {"LastDoor", "Last Door", 1440, Alignment::Left},
            {"Tag", "Tag", 600, Alignment::Center},
            {"Alert", "Alert", 600, Alignment::Center},
            {"ReferenceNum", "Stamp#", 1440, Alignment::Left},
        };
        for (const Column& c : columns)
            lvwCredentials->ColumnHeaders().Add(0, QString::fromLatin1(c.key), QString::fromLatin1(c.text), c.width,
                                                c.alignment);
    }

    // Pane 3: the banner above the docked person editor.
    RightBottomBanner = new controls::Panel(RightBottomPane);
    RightBottomBanner->setObjectName(QStringLiteral("RightBottomBanner"));
    RightBottomBanner->setHeight(BannerHeight);
    PersonScroll = new QScrollArea(RightBottomPane);
    PersonScroll->setObjectName(QStringLiteral("PersonScroll"));
    PersonScroll->setFrameShape(QFrame::NoFrame);
    // RightBottomPane_Resize works out the size of PersonHost itself. With a resizable widget the
    // scroll area would resize the host as well and undo that result.
    PersonScroll->setWidgetResizable(false);
    // Created without a parent because setWidget() below makes the scroll area its owner.
    PersonHost = new QWidget;
    PersonHost->setObjectName(QStringLiteral("PersonHost"));
    PersonScroll->setWidget(PersonHost);

    StatusBar1 = new controls::StatusBar(client);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setAlign(controls::vbAlignBottom);
    {
        // Texts and tips are paired by position, and the loop below counts to 4: a new panel needs
        // an entry in both arrays and a higher count.
        const char* texts[] = {"Loading...", "Assigned Credentials:", "Unassigned Credentials:", "Guest Credentials:"};
        const char* tips[] = {"Total number people in database", "Number credentials assigned to people",
                              "Number of unassigned credentials", "Number of guest credentials"};
        for (int i = 0; i < 4; ++i) {
            controls::StatusPanel panel = StatusBar1->Panels().Add(0, QString(), QString::fromLatin1(texts[i]));
            panel.setToolTipText(QString::fromLatin1(tips[i]));
            panel.setMinWidth(2400);
            panel.setAutoSize(controls::sbrContents);
        }
        // The last panel has no text and springs, taking up the spare width so that the four
        // before it keep the size of their contents.
        StatusBar1->Panels().Add(0).setAutoSize(controls::sbrSpring);
    }
    ProgressBar1 = new controls::ProgressBar(client);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->hide();

    // Created with its interval but not started here.
    tmrTreeDragDrop = new QTimer(this);
    tmrTreeDragDrop->setObjectName(QStringLiteral("tmrTreeDragDrop"));
    tmrTreeDragDrop->setInterval(kDragScrollInterval);

    customization_ = new core::ScreenCustomization(this, QStringLiteral("frmMainView"),
                                                   core::CustomizationFormId::frmMainView);
    // Passes entering and leaving design mode on to the person editor, which is a form of its own
    // docked in this window.
    customization_->setDesignModeRelay([] { frmPerson::instance().EnterDesignMode(); },
                                       [] { frmPerson::instance().ExitDesignMode(); });

    // Connected only now that the controls exist. The handlers use the banners, lists and the
    // quick-find box without checking them, so a resize raised while the panes were being built
    // must not reach them.
    connect(UpperLeftPane, &controls::PictureBox::Resize, this, [this] { UpperLeftPane_Resize(); });
    connect(LeftPane, &controls::PictureBox::Resize, this, [this] { LeftPane_Resize(); });
    connect(RightTopPane, &controls::PictureBox::Resize, this, [this] { RightTopPane_Resize(); });
    connect(RightBottomPane, &controls::PictureBox::Resize, this, [this] { RightBottomPane_Resize(); });
    connect(Splitter, &controls::Splitter::Resize, this, [this](const QList<int>& panes) { Splitter_Resize(panes); });
    buildTreeMenu();
    buildMenus();
    buildPersonPopup();
    connectHandlers();
}

// Forwards the controls' events to the handler methods. The connections name this window as their
// context object, so Qt drops them when the window is destroyed and the lambdas are not called
// after that.
void frmMainView::connectHandlers()
{
    using controls::ListView;
    using controls::TreeView;
    TreeView* tree = tvwPersonFolders;
    connect(tree, &TreeView::MouseDown, this, [this](int b, int s, double x, double y) { tvwPersonFolders_MouseDown(b, s, x, y); });
    connect(tree, &TreeView::NodeClick, this, [this](const controls::Node& node) { tvwPersonFolders_NodeClick(node); });
    connect(tree, &TreeView::MouseMove, this, [this](int b, int s, double x, double y) { tvwPersonFolders_MouseMove(b, s, x, y); });
    connect(tree, &TreeView::MouseUp, this, [this](int b, int s, double x, double y) { tvwPersonFolders_MouseUp(b, s, x, y); });
    connect(tree, &TreeView::AfterLabelEdit, this,
            [this](bool* cancel, const QString& text) { tvwPersonFolders_AfterLabelEdit(cancel, text); });
    connect(tree, &TreeView::DragOver, this,
            [this](QWidget* source, double x, double y, int state) { tvwPersonFolders_DragOver(source, x, y, state); });
    connect(tree, &TreeView::DragDrop, this, [this](QWidget* source, double x, double y) { tvwPersonFolders_DragDrop(source, x, y); });
    connect(tmrTreeDragDrop, &QTimer::timeout, this, [this] { tmrTreeDragDrop_Timer(); });
    connect(tbrSearch, &controls::Toolbar::ButtonClick, this, [this](const controls::Button& b) { tbrSearch_ButtonClick(b); });

    ListView* people = lvwPeople;
    connect(people, &ListView::MouseDown, this, [this](int b, int s, double x, double y) { lvwPeople_MouseDown(b, s, x, y); });
    connect(people, &ListView::MouseUp, this, [this](int b, int s, double x, double y) { lvwPeople_MouseUp(b, s, x, y); });
    connect(people, &ListView::Click, this, [this] { lvwPeople_Click(); });
    connect(people, &ListView::DblClick, this, [this] { lvwPeople_DblClick(); });
    connect(people, &ListView::KeyPress, this, [this](int* key) { lvwPeople_KeyPress(key); });
    connect(people, &ListView::ColumnClick, this, [this](const controls::ColumnHeader& c) { lvwPeople_ColumnClick(c); });
    connect(people, &ListView::OLECompleteDrag, this, [this](int effect) { lvwPeople_OLECompleteDrag(effect); });
    // Persons dragged onto a group or folder of the tree.
    people->setOLEDragMode(controls::ccOLEDragManual);
    // Both sides work in manual mode: the list starts a drag only when the MouseMove handler below
    // calls OLEDrag(), and the tree leaves the decision about a drop to the two OLE handlers
    // further down.
    tree->setOLEDropMode(controls::ccOLEDropManual);
    connect(people, &ListView::MouseMove, this, [this](int button, int, double x, double y) {
        // A press answered Cancel at the save question keeps the person shown: it starts no drag either.
        if (m_PeopleClickCancelled) return;
        // A drag needs the left button held and a row under the pointer, so that moving across the
        // empty part of the list starts none.
        if (button == controls::vbLeftButton && lvwPeople->HitTest(x, y)) lvwPeople->OLEDrag();
    });
    connect(people, &ListView::OLEStartDrag, this, [this](controls::DataObject* data, int* allowed) {
        mainview::StartPeopleDrag(*lvwPeople, ListedNode(), *data, *allowed);
    });
    connect(tree, &TreeView::OLEDragOver, this, [this](controls::DataObject* data, int* effect, int, int, double x, double y, int) {
        mainview::PeopleDragOver(*tvwPersonFolders, *data, *effect, x, y);
    });
    connect(tree, &TreeView::OLEDragDrop, this, [this](controls::DataObject* data, int* effect, int, int, double x, double y) {
        // The result of the drop goes straight to FollowChangedMemberships, so that the window can
        // follow what the drop changed.
        FollowChangedMemberships(mainview::PeopleDragDrop(*tvwPersonFolders, *data, *effect, x, y));
    });
    // A person moved out of the listed node leaves its list at once, also after a press answered Cancel.
    mPersonFolderSupport::SetReselectNode([this](const controls::Node& node) { ListNode(node); });
    connect(PelmarkQuickFind1, &PelmarkQuickFindControl::PelmarkQuickFind::OnResult, this,
            [this](const QString& key) { PelmarkQuickFind1_OnResult(key); });
    connect(lvwCredentials, &ListView::DblClick, this, [this] { lvwCredentials_DblClick(); });
    connect(lvwCredentials, &ListView::MouseUp, this, [this](int b, int, double, double) { lvwCredentials_MouseUp(b); });
    connect(lvwCredentials, &ListView::ColumnClick, this, [this](const controls::ColumnHeader& c) { lvwCredentials_ColumnClick(c); });
}

// ---- Showing and loading ----

void frmMainView::Show()
{
    // Comes before the centring below, because Form_Load sets the window's size and the centre has
    // to be worked out from the final frame.
    Load();
    if (!shownOnce_) {
        // The window is centred on its first showing only; later calls leave it where the operator
        // put it.
        shownOnce_ = true;
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    show();
    // The owner is applied to the native window, which exists only from now on.
    platform::window::setOwner(this, platform::window::ownerOf(this));
}

void frmMainView::Load()
{
    if (loaded_) return;
    // Set before Form_Load runs, so that a call to Load() from within it returns at once. It also
    // stays set if loading fails: the load is not tried again, and closing goes through
    // Form_Unload to undo whatever was set up.
    loaded_ = true;
    Form_Load();
}

void frmMainView::Form_Load()
{
    // The hourglass lasts until this object goes out of scope, on an error path as well.
    ui::MousePointerGuard pointer(ui::vbHourglass);
    core::ErrorFrame frame(QStringLiteral("frmMainView.Form_Load"));
    frame.run([&](core::Step& step) {
        step(2);
        customization_->LoadCustomResources(core::CustomizationFormId::frmMainView);
        step(3);
        mPersonFolderSupport::PersonFolderSupportInit(this);
        // "Add Person from Template" opens the person template picker over this window.
        mPersonFolderSupport::SetPersonTemplatePicker(&frmPersonTemplateList::ShowFor);
        step(4);
        frmPerson::instance().setParentForm(this);
        step(5);
        // Throws when m_Parent is null, which ends the steps here: the editor, the settings and
        // the tree are then not loaded. The host has to be set before Load() or Show() is called.
        AttachToHostWindow();
        step(6);
        frmPerson& editor = frmPerson::instance();
        editor.Load();
        // Moves the editor into the scrolled host widget of pane 3 and then hides its person, as
        // none has been chosen yet.
        editor.ReassignParentWindow(PersonHost);
        editor.HidePerson();
        step(7);
        lvwCredentials->setVisible(false);
        lvwCredentials->ListItems().Clear();
        step(8);
        mPublic::InitSharedData(this);
        step(9);
        // Has to come before the menu checks and column widths below, which take over the Show
        // flags as they stand at that moment.
        LoadPersistedSettings();
        mnuViewChild[0]->setChecked(core::ShowLastAccess);
        mnuViewChild[1]->setChecked(core::ShowUDFSummary);
        mnuViewChild[2]->setChecked(core::ShowLastDoorName);
        // The credential list follows the switch from its first fill on, whatever the rows.
        mPublic::SetLastAccessColumnWidths(*lvwCredentials, 0);
        step(10);
        mPublic::LoadPeopleListHeader(*lvwPeople, false);
        UpdateUDFSummaryHeader();
        step(11);
        InitializeQuickFindControl();
        step(12);
        // The pane gets its icon list before the nodes are loaded into it.
        mPersonFolderSupport::InitPersonFolderPane(*tvwPersonFolders, *imlTreeViewIcons);
        mPersonFolderSupport::LoadPersonFolderPane(*tvwPersonFolders);
        step(13);
        RightTopBanner->setCaption(mPublic::GetResourceString(1673));
        step(14);
        ApplyToolMenuPermissions();
        ApplyFileMenuPermissions();
        step(15);
        const int toolbarHeight = tbrSearch->Height();
        // Shrinks pane 0 to its toolbar, which hides the tree; the same value as minimum height
        // keeps the toolbar itself from being squeezed.
        Splitter->Panes(0).setHeight(toolbarHeight);
        Splitter->Panes(0).setMinHeight(toolbarHeight);
        Splitter->Panes(2).setMinHeight(CredentialPaneMinHeight);
        // Room for the editor and for the scroll bar that a pane narrower than the editor shows below it.
        Splitter->Panes(3).setHeight(RightTopBanner->Height() + heightOf(frmPerson::instance().tabsPerson) +
                                     pixelsToTwipsY(style()->pixelMetric(QStyle::PM_ScrollBarExtent)));
        // The editor pane keeps its height when the window is resized; the credentials take the change.
        Splitter->Panes(3).setLockHeight(true);
        step(16);
        // Follows the height lock on pane 3, so that this resize already leaves the editor pane
        // alone.
        resize(twipsToPixelsX(DesignedWidth), twipsToPixelsY(DesignedHeight));
        step(17);
        // Comes last, so that whatever it restores prevails over the default sizes set above.
        LoadPersistedProperties();
    });
}

void frmMainView::AttachToHostWindow()
{
    if (!m_Parent) objectNotSet();
    QWidget* hostWindow = m_Parent->hwnd();
    // The native window is made now, so that the owner applies to it.
    create();
    // Read before the owner is replaced. SetAppBusy and Form_Unload use it to give the window back
    // to its earlier owner; after the next line it could no longer be found out.
    m_PreviousOwner = platform::window::ownerOf(this);
    platform::window::setOwner(this, hostWindow);
    Splitter->setAutoSize(1);
    core::ShowLastDoorName = false;
}

void frmMainView::InitializeQuickFindControl()
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.InitializeQuickFindControl"));
    frame.run([&](core::Step& step) {
        step(1);
        int16_t querySize = StoredQuickFindQuerySize();
        step(2);
        // Works on a local copy, and the shared connection is replaced only after both calls have
        // succeeded. If one of them throws, g_DBConnection stays as it was.
        adodb::ConnectionPtr connection = core::g_DBConnection;
        PelmarkQuickFind1->Initialize(connection, querySize, QStringLiteral("Users.Lastname"),
                                      QStringLiteral("Users.HostUserID"));
        // A site has several persons of one last name: the entries name them in full.
        PelmarkQuickFind1->setNameFields(QStringLiteral("Users.FirstName"), QStringLiteral("Users.MiddleName"));
        // Whatever connection the control hands back is the one shared from now on.
        core::g_DBConnection = connection;
    });
}

// ---- Public members ----

void frmMainView::LoadPeople()
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.LoadPeople"));
    frame.run([&](core::Step& step) {
        step(1);
        // The key of the node remembered from earlier use. Selecting that node is what brings its
        // people into the list, so this method fills no rows itself.
        const QString key = LoadPersistedNodeKey();
        step(2);
        try {
            const controls::Node node = tvwPersonFolders->Nodes().Find(key);
            if (node) {
                SelectNode(node);
            } else {
                // The remembered node is gone: the first group, if any.
                const controls::Node root = tvwPersonFolders->Nodes().Item(mPersonFolderSupport::PersonNodeKey::Root);
                // Find() above gives an empty node for an unknown key, whereas Item() throws when
                // the root is missing. That is the case the catch below deals with.
                if (root.Children() > 0) SelectNode(root.Child());
            }
        } catch (const platform::ComError& e) {
            // A tree without its root (its load failed and has been reported): nothing to select.
            if (e.Number() == controls::err::ElementNotFound) return;
            // Any other error goes on to the frame. The return above leaves the whole step body,
            // so the status bar is not updated either.
            throw;
        }
        step(3);
        mPublic::UpdateStatusBar();
    });
}

// Marks the application busy and swaps the window's owner to match. With H as host and P as the
// earlier owner, true makes P the owner; false makes H the owner again and stores the replaced P.
// The calls have to alternate: a second false in a row would find H as the owner and store that as
// the earlier one. While busy, ConfirmClose() refuses to close the window.
void frmMainView::SetAppBusy(bool busy)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.SetAppBusy"));
    frame.run([&](core::Step& step) {
        step(1);
        core::AppBusy = busy;
        step(2);
        if (busy) {
            // While a modal child runs the window goes back to the owner it had before the host's.
            platform::window::setOwner(this, m_PreviousOwner);
        } else {
            if (!m_Parent) objectNotSet();
            QWidget* replaced = platform::window::ownerOf(this);
            platform::window::setOwner(this, m_Parent->hwnd());
            m_PreviousOwner = replaced;
        }
    });
}

// ---- Panes ----

void frmMainView::UpperLeftPane_Resize()
{
    // The settings are wrapped separately here and in the other pane handlers, so that one that
    // fails, such as a negative height in a very low pane, does not keep the rest from being
    // applied.
    core::IgnoreErrors([&] { UpperLeftBanner->setWidth(UpperLeftPane->Width()); });
    core::IgnoreErrors([&] {
        tbrSearch->setLeft(0);
        tbrSearch->setTop(0);
        // The toolbar spans its banner, so that its buttons never fold away.
        tbrSearch->setWidth(UpperLeftBanner->Width());
    });
    core::IgnoreErrors([&] { tvwPersonFolders->setWidth(UpperLeftPane->Width()); });
    core::IgnoreErrors([&] { tvwPersonFolders->setHeight(UpperLeftPane->Height() - UpperLeftBanner->Height()); });
}

void frmMainView::LeftPane_Resize()
{
    core::IgnoreErrors([&] { topLeftBanner->setWidth(LeftPane->Width()); });
    // The box sits on the banner with the same margin from the left and from the top.
    core::IgnoreErrors([&] { PelmarkQuickFind1->setLeft(LeftPane->Left()); });
    core::IgnoreErrors([&] { PelmarkQuickFind1->setTop(LeftPane->Left()); });
    // The box and the banner are siblings in the same pane, so the box has to be raised to stay
    // visible on top. Its width is not set here but in Splitter_Resize.
    core::IgnoreErrors([&] { PelmarkQuickFind1->raise(); });
    core::IgnoreErrors([&] { lvwPeople->setWidth(LeftPane->Width()); });
    core::IgnoreErrors([&] { lvwPeople->setHeight(LeftPane->Height() - topLeftBanner->Height()); });
}

void frmMainView::RightTopPane_Resize()
{
    core::IgnoreErrors([&] { RightTopBanner->setWidth(RightTopPane->Width()); });
    core::IgnoreErrors([&] { lvwCredentials->setWidth(RightTopPane->Width()); });
    core::IgnoreErrors([&] { lvwCredentials->setHeight(RightTopPane->Height() - RightTopBanner->Height()); });
}

void frmMainView::RightBottomPane_Resize()
{
    core::IgnoreErrors([&] { RightBottomBanner->setWidth(RightBottomPane->Width()); });
    core::IgnoreErrors([&] {
        // The banner measures in twips, while the scroll area and the tab strip are plain Qt
        // widgets placed in pixels. The area takes what is left below the banner, and never less
        // than 0.
        const int top = twipsToPixelsY(RightBottomBanner->Height());
        PersonScroll->setGeometry(0, top, RightBottomPane->width(), qMax(0, RightBottomPane->height() - top));
        // Null when the editor does not exist or has no strip. The needed size is then an invalid
        // QSize of -1 by -1, which asks for no scroll bar and lets the host take the size of the
        // view.
        QWidget* tabs = frmPerson::exists() ? frmPerson::instance().tabsPerson.data() : nullptr;
        if (tabs) tabs->move(twipsToPixelsX(RightBottomPane->ScaleLeft()), twipsToPixelsY(RightBottomPane->ScaleTop()));
        // The editor's windows lie within its tab strip: the host is as large as the strip, or the view.
        const QSize needed = tabs ? QSize(tabs->x() + tabs->width(), tabs->y() + tabs->height()) : QSize();
        // The room available with no scroll bars showing. The bars are subtracted by hand below,
        // so the result does not depend on which of them are visible at the moment.
        const QSize view = PersonScroll->maximumViewportSize();
        const int bar = PersonScroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        bool across = needed.width() > view.width();
        const bool down = needed.height() > view.height() - (across ? bar : 0);
        // A bar on one side takes room from the other, so the width is tested again once a
        // vertical bar is needed. With a view of 500 x 300, a bar of 17 and a needed size of 490 x
        // 320, the width fits at first; the height does not, and 490 exceeds the remaining 483, so
        // both bars appear and the host becomes 490 x 320. A needed size of 400 x 200 gives a host
        // of 500 x 300, filling the view.
        if (down) across = needed.width() > view.width() - bar;
        PersonHost->resize(needed.expandedTo(QSize(view.width() - (down ? bar : 0), view.height() - (across ? bar : 0))));
    });
    core::IgnoreErrors([&] {
        // Runs after the strip has been placed and the host sized, and in a wrapper of its own, so
        // that it is still called when the layout above fails.
        if (frmPerson::exists()) frmPerson::instance().InitTabContainers();
    });
}

void frmMainView::Splitter_Resize(const QList<int>& panes)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.Splitter_Resize"));
    frame.run([&](core::Step& step) {
        step(1);
        // A tree pane collapsed to its toolbar keeps the height the tree opens to again.
        const int treeHeight = tvwPersonFolders->Height();
        // With pane 0 no higher than its banner the tree is left 0 high. That is below 100 and
        // counts as collapsed: the stored height is kept and put back on the tree. A height of
        // 2500 would be stored instead. The cap of 32767 is the largest value the 16-bit member
        // can hold.
        if (treeHeight >= 100)
            m_TreeHeight = static_cast<int16_t>(qMin(treeHeight, 32767));
        else
            tvwPersonFolders->setHeight(m_TreeHeight);
        step(2);
        if (panes.isEmpty()) return;
        const int columnWidth = Splitter->Panes(panes.first()).Width();
        // A width of 5400 gives a box of 5340. At 60 or less nothing would remain for the box, so
        // it keeps its last width.
        if (columnWidth > kQuickFindMargin) PelmarkQuickFind1->setWidth(columnWidth - kQuickFindMargin);
    });
}

// ---- Activation and keys ----

bool frmMainView::event(QEvent* event)
{
    // Runs the activation handler and then still passes the event on, since QMainWindow needs it
    // for its own handling.
    if (event->type() == QEvent::WindowActivate) Form_Activate();
    return QMainWindow::event(event);
}

void frmMainView::Form_Activate()
{
    // Fits the toolbar, banner and tree to their pane again and then asks for a repaint.
    UpperLeftPane_Resize();
    update();
}

// Reached through the shortcuts set up in the constructor, which pass the converted key code and
// the shift state.
void frmMainView::Form_KeyDown(int keyCode, int)
{
    // F5 refreshes, whatever shift keys are held.
    if (keyCode == 116) onRefreshEvent();
}

// ---- Closing ----

void frmMainView::closeEvent(QCloseEvent* event)
{
    // The unload is already under way or done, so its steps must not run a second time; the event
    // is simply accepted.
    if (unloading_) {
        event->accept();
        return;
    }
    // Never loaded: there is nothing to ask, save or release, the same case as in Unload().
    if (!loaded_) {
        event->accept();
        destroyWindow();
        return;
    }
    // From here on this is the same sequence as in Unload(), with the answer given through the
    // event. A change to one of the two has to be made in the other as well.
    if (ConfirmClose()) {
        event->ignore();
        return;
    }
    unloading_ = true;
    Form_Unload();
    event->accept();
    destroyWindow();
}

// Returns true when the window has to stay open: either the application is busy, or the save
// question ended in Cancel.
bool frmMainView::ConfirmClose()
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.ConfirmClose"));
    bool cancel = false;
    frame.run([&](core::Step& step) {
        step(1);
        // Tested before the save question, so that the operator is not asked to save a person for
        // a close that cannot happen anyway.
        if (core::AppBusy) {
            ui::MsgBox(QStringLiteral("Cannot close Tessivar. Please close all open forms."), ui::vbExclamation,
                       ui::applicationTitle());
            cancel = true;
            return;
        }
        step(2);
        // The editor tells the operator what is missing or why the person could not be stored; the
        // window then stays open, so that the changes are not lost.
        cancel = AskToSavePerson(true) == ui::vbCancel;
    });
    return cancel;
}

void frmMainView::Form_Unload()
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.Form_Unload"));
    frame.run([&](core::Step& step) {
        step(1);
        // Comes first, while the panes, lists and editor whose state may be stored still exist.
        SavePersistedProperties();
        step(2);
        ReleaseLocalizer();
        step(3);
        // The editor is docked in PersonHost, so it is unloaded before this window is destroyed
        // along with that widget.
        frmPerson::Unload();
        step(4);
        // Undoes AttachToHostWindow, so that the host no longer owns the window when it is
        // destroyed.
        platform::window::setOwner(this, m_PreviousOwner);
        step(5);
        core::ReleaseCredentialSupportObject();
        step(6);
        mPersonFolderSupport::ReleasePersonSearch();
        step(7);
        // Checked only here, so that a missing host does not stop the clean-up above. The host is
        // told of the close last, when the editor, the credential support and the person search
        // have been released.
        if (!m_Parent) objectNotSet();
        m_Parent->Callback(QStringLiteral("TESSIVAR"), 0, QStringLiteral("Close"), QString());
    });
}

void frmMainView::ReleaseLocalizer()
{
    // Releases the localizer only; the customization object itself stays, so DesignMode() can
    // still be asked.
    if (customization_) customization_->ReleaseLocalizer();
}
