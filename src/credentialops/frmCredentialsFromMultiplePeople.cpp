/*
 * Lists the credentials of several persons in one shared window, running one query per person and
 * letting window events through in between. Those events can close the window or start another
 * load inside the running one, so load checks m_Closed and m_Generation before each person, and
 * m_Loads tells whether the window may be deleted yet. Double-clicks, mouse clicks and editor
 * answers go to helpers that work on the rows of the list. Closing by button, title bar or Escape
 * ends in Unload.
 */
#include "credentialops/frmCredentialsFromMultiplePeople.h"

#include "core/Customization.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "credentialops/CredentialResultList.h"
#include "lifecycle/DialogLayout.h"
#include "platform/controls/ListView.h"
#include "platform/ui/Ui.h"
#include "platform/window/Window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <cmath>

namespace credentialops {

namespace {
using lifecycle::place;
constexpr int kHiddenFrom = 20;   // persons: from this many the list fills out of sight
}

// Null before the first call and again as soon as Unload has run, even while the closed window
// still finishes a load.
frmCredentialsFromMultiplePeople* frmCredentialsFromMultiplePeople::loaded() { return s_instance.data(); }

frmCredentialsFromMultiplePeople::frmCredentialsFromMultiplePeople()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    platform::window::useDesignFont(this);
    setObjectName(QStringLiteral("frmCredentialsFromMultiplePeople"));
    setWindowTitle(QStringLiteral("Credentials - Multiple People"));
    setModal(false);
    resize(platform::window::twipsToPixelsX(7650), platform::window::twipsToPixelsY(3375));
    // Created before the list, because Qt stacks later siblings on top: the visible list then
    // covers the label.
    lblLoading = new QLabel(QStringLiteral("loading..."), this);
    lblLoading->setObjectName(QStringLiteral("lblLoading"));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(9.75);
    lblLoading->setFont(font);
    place(lblLoading, 3000, 1290, 2000, 330);
    lvwCredentials = new controls::ListView(this);
    lvwCredentials->setObjectName(QStringLiteral("lvwCredentials"));
    lvwCredentials->setMultiSelect(true);
    InitCredentialResultList(*lvwCredentials, false);
    place(lvwCredentials, 225, 120, 7185, 2640);
    SSPanel1 = new QLabel(QStringLiteral("Right-click on one or more Credentials"), this);
    SSPanel1->setObjectName(QStringLiteral("SSPanel1"));
    SSPanel1->setFrameShape(QFrame::Panel);
    SSPanel1->setFrameShadow(QFrame::Raised);
    place(SSPanel1, 225, 2880, 5775, 375);
    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in the list
    // would then press Close.
    cmdClose->setAutoDefault(false);
    place(cmdClose, 6290, 2910, 1120, 345);

    Customization = new core::ScreenCustomization(this, QStringLiteral("frmCredentialsFromMultiplePeople"),
                                                  core::CustomizationFormId::frmCredentialsFromMultiplePeople);
    Customization->addControl(lvwCredentials);
    Customization->addControl(cmdClose);
    Customization->addLabel(lblLoading);
    Customization->addLabel(SSPanel1);
    Customization->setCancelButton(cmdClose);

    // Unload is static and works on s_instance; this serves only as the context that ends the
    // connection with the window.
    connect(cmdClose, &QPushButton::clicked, this, [] { Unload(); });
    connect(lvwCredentials, &controls::ListView::DblClick, this, [this] { lvwCredentials_DblClick(); });
    connect(lvwCredentials, &controls::ListView::MouseUp, this,
            [this](int button, int, double, double) { lvwCredentials_MouseUp(button); });
    connect(lvwCredentials, &controls::ListView::ColumnClick, this,
            [this](controls::ColumnHeader column) { SortOnColumnClick(*lvwCredentials, column.SubItemIndex()); });
}

// Runs once per window, when it is new. A call that reuses the open window skips it.
void frmCredentialsFromMultiplePeople::Form_Load()
{
    Customization->LoadCustomResources(core::CustomizationFormId::frmCredentialsFromMultiplePeople);
}

void frmCredentialsFromMultiplePeople::DisplayCredentialsForPeople(CredentialEditorParent* Parent,
                                                                   const QVector<int32_t>& PersonIds)
{
    ui::MousePointerGuard pointer(ui::MousePointer());
    // An open window is reused: it takes over the new parent and its rows are replaced. Only a new
    // one needs Form_Load.
    const bool fresh = !s_instance;
    if (fresh) s_instance = new frmCredentialsFromMultiplePeople;
    QPointer<frmCredentialsFromMultiplePeople> window = s_instance;
    window->m_Parent = Parent;
    if (fresh) window->Form_Load();
    window->load(PersonIds);
}

// Can be entered again from its own pump(). If load 1 is pumping and a new call arrives,
// m_Generation becomes 2 and m_Loads 2; load 2 runs to its end and shows the list, m_Loads falls
// to 1, and load 1 then finds 1 != 2, stops and leaves the list as load 2 left it.
void frmCredentialsFromMultiplePeople::load(const QVector<int32_t>& PersonIds)
{
    const int generation = ++m_Generation;
    ++m_Loads;
    core::ErrorFrame frame(QStringLiteral("frmCredentialsFromMultiplePeople.DisplayCredentialsForPeople"));
    frame.run([&](core::Step& step) {
        step(3);
        // With 19 persons the list stays visible and grows as they load; with 20 it is hidden and
        // the label shows the percentage instead.
        lvwCredentials->setVisible(PersonIds.size() < kHiddenFrom);
        // The label lies under the list and shows only while the list is hidden.
        lblLoading->setVisible(lvwCredentials->isHidden());
        step(4);
        lvwCredentials->ListItems().Clear();
        step(5);
        // Asking for the id makes Qt create the native window, which must exist before an owner
        // can be set on it, and this happens before show().
        winId();
        if (m_Parent && m_Parent->hwnd()) platform::window::setOwner(this, m_Parent->hwnd());
        // Centred only when it comes up, so a window the user has moved stays where it is when
        // reused.
        if (!isVisible()) lifecycle::centre(this);
        show();
        raise();
        step(6);
        ui::SetMousePointer(ui::vbHourglass);
        auto pump = s_PumpEvents ? s_PumpEvents : [] { QCoreApplication::processEvents(); };
        // Lets the window paint before the first query. This can already close it or start a newer
        // load, so the loop tests for both before it loads anyone.
        pump();
        step(7);
        int done = 0;
        // An empty PersonIds skips the body, so the division by its size never meets zero. Three
        // persons show 33, 67 and 100 percent.
        for (int32_t id : PersonIds) {
            if (m_Closed || generation != m_Generation) break;
            LoadCredentialsForPersonId(id);
            ++done;
            // Halves go to the even number: 12.5 shows as 12.
            const auto percent = std::llrint(double(done) / double(PersonIds.size()) * 100.0);
            lblLoading->setText(QStringLiteral("Loading...(%1%)").arg(percent));
            pump();
        }
    });
    --m_Loads;
    // Only the newest load shows the list; a window closed meanwhile goes once no load runs in it.
    if (generation == m_Generation && !m_Closed) {
        lvwCredentials->setVisible(true);
        lblLoading->setVisible(false);
    }
    // Deletion is deferred because this method and its callers are still on the stack. With two
    // nested loads the inner one sees m_Loads at 1 and leaves the deletion to the outer one.
    if (m_Closed && m_Loads == 0) deleteLater();
}

// Appends without clearing, so the rows stand in the order of the ids passed to load; clearing is
// done once there.
void frmCredentialsFromMultiplePeople::LoadCredentialsForPersonId(int32_t HostUserId)
{
    core::ErrorFrame frame(QStringLiteral("frmCredentialsFromMultiplePeople.LoadCredentialsForPersonId"));
    frame.run([&](core::Step& step) {
        step(1);
        adodb::Recordset rs = core::DB().Execute(
            QStringLiteral("select * from UserCredentials where HostUserId = ? and IsTemplate = 0"), {HostUserId});
        step(2);
        for (; !rs.EOF_(); rs.MoveNext()) AddCredentialResultRow(*lvwCredentials, rs);
        rs.Close();
    });
}

void frmCredentialsFromMultiplePeople::Unload()
{
    frmCredentialsFromMultiplePeople* w = s_instance.data();
    if (!w) return;
    // Cleared first, so that a repeated call returns at once and the next
    // DisplayCredentialsForPeople builds a new window, even if this one is still finishing a load.
    s_instance = nullptr;
    w->m_Closed = true;
    w->Customization->ReleaseLocalizer();
    w->hide();
    // A load running in the window ends after its current person and then lets the window go.
    if (w->m_Loads == 0) w->deleteLater();
}

void frmCredentialsFromMultiplePeople::closeEvent(QCloseEvent* event)
{
    event->accept();
    // After Unload the shared pointer is null or names a newer window, which a late close of this
    // one must not take down.
    if (s_instance == this) Unload();
}

// Escape arrives here. The base version is not called, since it would only hide the dialog and
// leave s_instance pointing to it.
void frmCredentialsFromMultiplePeople::reject()
{
    if (s_instance == this) Unload();
}

void frmCredentialsFromMultiplePeople::lvwCredentials_DblClick()
{
    const controls::ListItem row = lvwCredentials->SelectedItem();
    if (!row) return;
    EditCredential(RowCredential(row), RowOwner(row), RowLastName(row), RowFirstName(row));
}

void frmCredentialsFromMultiplePeople::EditCredential(int32_t CredentialId, int32_t HostUserId, const QString& LastName,
                                                      const QString& FirstName)
{
    core::ErrorFrame frame(QStringLiteral("frmCredentialsFromMultiplePeople.EditCredential"));
    frame.run([&](core::Step&) { EditResultCredential(*this, *this, CredentialId, HostUserId, LastName, FirstName); });
}

// Both credential windows answer through AnswerResultList, so a change there affects both. The
// last argument is not used.
void frmCredentialsFromMultiplePeople::Callback(const QString& Component, int32_t Id, const QString& Operation,
                                                const QString&)
{
    AnswerResultList(*this, *lvwCredentials, Component, Id, Operation);
}

void frmCredentialsFromMultiplePeople::lvwCredentials_MouseUp(int Button)
{
    ResultListMouseUp(*this, *lvwCredentials, Button);
}

// Qt holds back the resize event of a hidden window until it is shown, so the resize in the
// constructor does not get here while cmdClose is still null.
void frmCredentialsFromMultiplePeople::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (isMinimized()) return;
    const int H = cmdClose->height(), W = cmdClose->width();
    const int innerW = width(), innerH = height();
    // Margins follow the button size. With W = 80 and a width of 500 the button starts at 410 and
    // leaves 10 on its right, the list runs from 10 to 490, and the panel from 10 to 404. The max
    // calls keep a very small window from giving negative values.
    cmdClose->move(std::max(0, innerW - W * 9 / 8), std::max(0, innerH - H * 5 / 4));
    lvwCredentials->setGeometry(W / 8, lvwCredentials->y(), std::max(0, innerW - W / 4), std::max(0, innerH - 2 * H));
    SSPanel1->setGeometry(W / 8, cmdClose->y(), std::max(0, innerW - W * 4 / 3), SSPanel1->height());
}

} // namespace credentialops
