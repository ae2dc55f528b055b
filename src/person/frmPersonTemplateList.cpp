/*
 * Lists the person templates the operator is allowed to use and hands the picked id to the window
 * that asked. ShowFor stores that window on the shared picker and shows it; the list is filled on
 * the first show, so a picker left open keeps its rows until it is unloaded. OK answers with the
 * row's id and Cancel with 0, both through the parent's Callback, and the answer must go out
 * before unloading because Form_Unload forgets the parent.
 */
#include "person/frmPersonTemplateList.h"

#include "core/Customization.h"
#include "core/ErrorFrame.h"
#include "core/FormUtils.h"
#include "core/HostAccess.h"
#include "core/Permissions.h"
#include "core/Reports.h"
#include "lifecycle/DialogLayout.h"
#include "person/frmPerson.h"
#include "platform/controls/ImageList.h"
#include "platform/controls/ListView.h"
#include "platform/window/Window.h"

#include <QCloseEvent>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr int32_t kHelpContext = 258;
const QString kComponent = QStringLiteral("PersonTemplateList");
// The rows show the list's second picture.
constexpr int kRowImage = 2;

// Draws a head and shoulders on a transparent 16 by 16 ground; the pictures differ only in their
// fill colour.
QPixmap rowPicture(QColor colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.setBrush(colour);
    p.drawEllipse(QRect(4, 1, 7, 7));
    p.drawRoundedRect(QRect(2, 9, 11, 6), 2, 2);
    return pixmap;
}

} // namespace

frmPersonTemplateList& frmPersonTemplateList::instance()
{
    if (!s_instance) s_instance = new frmPersonTemplateList;
    return *s_instance;
}

bool frmPersonTemplateList::isLoaded() { return !s_instance.isNull(); }

void frmPersonTemplateList::Unload() { lifecycle::unloadShared(s_instance, &frmPersonTemplateList::Form_Unload); }

void frmPersonTemplateList::ShowFor(QWidget* parentWindow)
{
    frmPersonTemplateList& picker = instance();
    // The parent is set before showing because Form_Load reads it to choose the owner. On a picker
    // that is already loaded, a new parent changes who gets the answer, but not who owns the
    // window.
    picker.setParentWindow(parentWindow);
    picker.ShowModeless();
}

frmPersonTemplateList::frmPersonTemplateList()
    : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint)
{
    platform::window::useDesignFont(this);
    setObjectName(QStringLiteral("frmPersonTemplateList"));
    setWindowTitle(QStringLiteral("Select Person Template"));
    setModal(false);
    // The child controls do not exist yet, but Qt holds back the resize event of a hidden window
    // until it is about to be shown, so resizeEvent finds them made.
    resize(platform::window::twipsToPixelsX(5895), platform::window::twipsToPixelsY(3930));

    ImageList1 = new controls::ImageList(this);
    ImageList1->ListImages().Add(0, QString(), rowPicture(QColor(0xc8, 0xc8, 0xc8)));
    // Pictures count from 1, so this blue one is number 2, the one kRowImage selects.
    ImageList1->ListImages().Add(0, QString(), rowPicture(QColor(0x9c, 0xc8, 0xf0)));
    ListView1 = new controls::ListView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setView(controls::lvwReport);
    ListView1->setFullRowSelect(true);
    ListView1->setHideSelection(false);
    ListView1->setSmallIcons(ImageList1);
    ListView1->ColumnHeaders().Add(0, QString(), QStringLiteral("ID"), 900);
    ListView1->ColumnHeaders().Add(0, QString(), QStringLiteral("Name"), 4300);

    cmdHelp = new QPushButton(QStringLiteral("&Help"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdHelp->setAutoDefault(false);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    // Enter picks the selected row. The other two buttons have auto-default off, so taking the
    // focus does not make them the default instead.
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setAutoDefault(false);

    Customization = new core::ScreenCustomization(this, QStringLiteral("frmPersonTemplateList"),
                                                  core::CustomizationFormId::frmPersonTemplateList);
    Customization->addControl(OKButton);
    Customization->addControl(CancelButton);
    Customization->addControl(cmdHelp);
    Customization->setCancelButton(CancelButton);

    connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButton_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
    connect(ListView1, &controls::ListView::DblClick, this, [this] { ListView1_DblClick(); });
    connect(ListView1, &controls::ListView::ColumnClick, this,
            [this](const controls::ColumnHeader& column) { ListView1_ColumnClick(column); });
}

void frmPersonTemplateList::setParentWindow(QWidget* Parent) { m_Parent = Parent; }

void frmPersonTemplateList::ShowModeless()
{
    const bool first = !m_Loaded;
    if (first) {
        // Set before Form_Load, so a nested call during loading does not fill the list twice.
        m_Loaded = true;
        Form_Load();
    }
    show();
    // Centred on the first show only; a later call leaves the picker where the operator moved it.
    if (first) lifecycle::centre(this);
    raise();
    activateWindow();
}

void frmPersonTemplateList::Form_Load()
{
    // Creates the native window, which must exist before its owner can be read or changed.
    winId();
    m_PreviousOwner = platform::window::ownerOf(this);
    if (m_Parent) platform::window::setOwner(this, m_Parent);
    Customization->LoadCustomResources(core::CustomizationFormId::frmPersonTemplateList);
    LoadList();
    // With no allowed template there is nothing to pick, and Cancel, Esc or the close box remain.
    OKButton->setEnabled(ListView1->ListItems().Count() > 0);
}

void frmPersonTemplateList::Form_Unload()
{
    m_Parent = nullptr;
    // A failure here must not keep the earlier owner from being restored.
    core::IgnoreErrors([&] { Customization->ReleaseLocalizer(); });
    if (isWindow()) platform::window::setOwner(this, m_PreviousOwner);
}

// Rows are added without clearing the list, so this may run only once for each window; Form_Load
// is its one caller.
void frmPersonTemplateList::LoadList()
{
    core::ErrorFrame frame(QStringLiteral("frmPersonTemplateList.LoadList"));
    frame.run([&](core::Step& step) {
        step(1);
        QVector<int32_t> ids;
        mPublic::LoadAllowedPersonTemplates(ids);
        step(2);
        adodb::Recordset rs = core::DB().Execute(
            QStringLiteral("select HostUserId, TemplateName from Users where IsPersonTemplate = 1 order by HostUserId"));
        step(3);
        // MoveNext stands in the loop header so that the continue for a template that is not
        // allowed still advances; in the body it could be skipped and the loop would not end.
        for (; !rs.EOF_(); rs.MoveNext()) {
            const int32_t id = rs.Fields(0).toInt();
            if (!mPublic::IsObjectAllowed(id, ids)) continue;
            controls::ListItem row = ListView1->ListItems().Add(0, QString(), QString::number(id), kRowImage);
            row.setSmallIcon(kRowImage);
            // The tag carries the id as a number, and OK reads it from there rather than from the
            // displayed text.
            row.setTag(id);
            // A template without a name is listed with an empty one.
            row.setSubItems(1, rs.Fields(1).toString());
        }
        step(4);
        rs.Close();
        // The first row is selected at once, so OK or Enter works without a click.
        if (ListView1->ListItems().Count() > 0) ListView1->ListItems().Item(1).setSelected(true);
    });
}

void frmPersonTemplateList::answer(int32_t id, const QString& operation)
{
    // The cast gives null when there is no parent or the parent does not implement the interface;
    // the answer is then dropped quietly.
    if (auto* receiver = dynamic_cast<PersonEditorParent*>(m_Parent.data()))
        receiver->Callback(kComponent, id, operation, QString());
}

void frmPersonTemplateList::OKButton_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmPersonTemplateList.OKButton_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        const controls::ListItem row = ListView1->SelectedItem();
        // With no row selected the picker stays open and nothing is answered.
        if (!row) return;
        // Hidden before the answer goes out, so the picker is off the screen while the parent acts
        // on it.
        hide();
        step(2);
        const int32_t id = row.Tag().toInt();
        step(3);
        answer(id, QStringLiteral("OK"));
        step(4);
        Unload();
    });
}

void frmPersonTemplateList::CancelButton_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmPersonTemplateList.CancelButton_Click"));
    frame.run([&](core::Step&) { answer(0, QStringLiteral("CANCEL")); });
    // Outside the error frame, so the picker still closes when the frame has caught an error from
    // the parent's callback.
    Unload();
}

void frmPersonTemplateList::ListView1_DblClick()
{
    // In design mode a double click belongs to the designer and must not answer the parent.
    if (Customization->DesignMode) return;
    if (ListView1->ListItems().Count() > 0 && ListView1->SelectedItem()) OKButton_Click();
}

void frmPersonTemplateList::cmdHelp_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmPersonTemplateList.cmdHelp_Click"));
    frame.run([&](core::Step&) { core::Host().ShowHelp(kHelpContext); });
}

// Sorting compares the row texts, so ids sort as text.
void frmPersonTemplateList::ListView1_ColumnClick(const controls::ColumnHeader& ColumnHeader)
{
    // The query delivers ids in number order, but a click on the ID column puts 10 before 9.
    mPublic::SortListOnColumnClick(*ListView1, ColumnHeader);
}

// Esc takes the Cancel path, so the parent is told and the window unloaded; QDialog's own reject
// would only hide it.
void frmPersonTemplateList::reject() { CancelButton_Click(); }

// The close box unloads without an answer.
void frmPersonTemplateList::closeEvent(QCloseEvent* event)
{
    event->accept();
    Unload();
}

void frmPersonTemplateList::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // A minimised window has no useful size to lay the controls out in, so the last layout is
    // kept.
    if (!isMinimized()) mPublic::LayoutListForm(*this, *ListView1, *cmdHelp, *OKButton, *CancelButton);
}
