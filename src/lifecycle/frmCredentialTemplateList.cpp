/*
 * Shows the credential templates the operator has permission for in a modeless list and answers
 * the Parent with the chosen id. setParent belongs before the first ShowModeless, which loads the
 * list and uses the Parent's window as owner and for centring. OK and Cancel send their answer and
 * then unload the shared window, so the next showing starts with a new window and a freshly read
 * list. A separate function fills a combo box with templates under the same permission check.
 */
#include "lifecycle/frmCredentialTemplateList.h"

#include "core/AppState.h"
#include "core/Customization.h"
#include "core/ErrorFrame.h"
#include "core/FormUtils.h"
#include "core/HostAccess.h"
#include "core/Permissions.h"
#include "core/Reports.h"
#include "credentialops/IDFStrings.h"
#include "hostapi/Parent.h"
#include "lifecycle/DialogLayout.h"
#include "mainview/CredentialList.h"
#include "platform/controls/ImageList.h"
#include "platform/controls/ListView.h"
#include "platform/window/Window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QPixmap>
#include <QPushButton>
#include <QTreeView>
#include <cmath>

namespace {
constexpr int32_t kHelpContext = 37;
constexpr int kCellWidth = 16;
// Sent with the answers of both OK and Cancel, so the Parent can tell which window is answering.
const QString kComponent = QStringLiteral("CredentialTemplateList");
} // namespace

frmCredentialTemplateList& frmCredentialTemplateList::instance()
{
    // Only builds the window. Loading waits for ShowModeless, because Form_Load needs the Parent,
    // which is set in between.
    if (!s_instance) s_instance = new frmCredentialTemplateList;
    return *s_instance;
}

bool frmCredentialTemplateList::isLoaded() { return !s_instance.isNull(); }

void frmCredentialTemplateList::Unload() { lifecycle::unloadShared(s_instance, &frmCredentialTemplateList::Form_Unload); }

frmCredentialTemplateList::frmCredentialTemplateList()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    platform::window::useDesignFont(this);
    setObjectName(QStringLiteral("frmCredentialTemplateList"));
    setWindowTitle(QStringLiteral("Select Credential Template"));
    setModal(false);
    resize(platform::window::twipsToPixelsX(7620), platform::window::twipsToPixelsY(4500));

    ListView1 = new controls::ListView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setView(controls::lvwReport);
    ListView1->setFullRowSelect(true);
    ListView1->setHideSelection(false);
    // LoadList fills these columns by position, the ID as the row's text and the others as sub
    // items 1 to 3, so a change of order here has to be made there too.
    ListView1->ColumnHeaders().Add(0, QString(), QStringLiteral("ID"), 720);
    ListView1->ColumnHeaders().Add(0, QString(), QStringLiteral("IDF"), 1800);
    ListView1->ColumnHeaders().Add(0, QString(), QStringLiteral("Function"), 1800);
    ListView1->ColumnHeaders().Add(0, QString(), QStringLiteral("Description"), 3000);
    ImageList1 = new controls::ImageList(this);

    cmdHelp = new QPushButton(QStringLiteral("&Help"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdHelp->setAutoDefault(false);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setAutoDefault(false);

    Customization = new core::ScreenCustomization(this, QStringLiteral("frmCredentialTemplateList"),
                                                  core::CustomizationFormId::frmCredentialTemplateList);
    Customization->addControl(ListView1);
    Customization->addControl(cmdHelp);
    Customization->addControl(OKButton);
    Customization->addControl(CancelButton);
    Customization->setCancelButton(CancelButton);

    connect(OKButton, &QPushButton::clicked, this, [this]() { OKButton_Click(); });
    connect(CancelButton, &QPushButton::clicked, this, [this]() { CancelButton_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this]() { cmdHelp_Click(); });
    connect(ListView1, &controls::ListView::DblClick, this, [this]() { ListView1_DblClick(); });
    connect(ListView1, &controls::ListView::ColumnClick, this,
            [this](const controls::ColumnHeader& column) { ListView1_ColumnClick(column); });
}

void frmCredentialTemplateList::setParent(hostapi::Parent* Parent) { m_Parent = Parent; }

void frmCredentialTemplateList::ShowModeless()
{
    // A property that was never set reads as false, so the first showing loads and later ones do
    // not. A further call on an open window keeps its rows, selection and position and only brings
    // it to the front.
    const bool firstShowing = !property("loaded").toBool();
    if (firstShowing) {
        setProperty("loaded", true);
        Form_Load();
    }
    show();
    if (firstShowing) lifecycle::centre(this, m_Parent ? m_Parent->hwnd() : nullptr);
    raise();
    activateWindow();
}

void frmCredentialTemplateList::Form_Load()
{
    winId();   // the window exists, so that its owner can be set
    // Remembered before the owner is replaced, so that Form_Unload can put it back.
    m_PreviousOwner = platform::window::ownerOf(this);
    if (m_Parent && m_Parent->hwnd()) platform::window::setOwner(this, m_Parent->hwnd());
    Customization->LoadCustomResources(core::CustomizationFormId::frmCredentialTemplateList);
    InitList();
    LoadList();
    // With no permitted template there is nothing to answer with; the double click checks this
    // state as well.
    OKButton->setEnabled(ListView1->ListItems().Count() > 0);
}

void frmCredentialTemplateList::Form_Unload()
{
    // From here on no answer can be sent, so callbacks have to come before Unload.
    m_Parent = nullptr;
    Customization->ReleaseLocalizer();
    if (isWindow()) platform::window::setOwner(this, m_PreviousOwner);
}

// The pictures: one 16-pixel cell of the strip per image, in order.
void frmCredentialTemplateList::InitList()
{
    core::ErrorFrame frame(QStringLiteral("frmCredentialTemplateList.InitList"));
    frame.run([&](core::Step& step) {
        step(1);
        const QPixmap strip = controls::ImageList::LoadPicture(core::ComponentFolder() + QStringLiteral("/Graphics/pcDetail.bmp"));
        step(2);
        // Rounds to the nearest whole cell: a strip 64 pixels wide gives 4 images, and one of 70
        // gives 4.375 and so also 4. A picture of width 0 gives none, and the loop does not run.
        const int cells = int(std::lround(double(strip.width()) / kCellWidth));
        ImageList1->ListImages().Clear();
        for (int k = 0; k < cells; ++k)
            ImageList1->ListImages().Add(0, QString(), strip.copy(k * kCellWidth, 0, kCellWidth, strip.height()));
        step(3);
        ListView1->setSmallIcons(ImageList1);
    });
}

void frmCredentialTemplateList::LoadList()
{
    core::ErrorFrame frame(QStringLiteral("frmCredentialTemplateList.LoadList"));
    frame.run([&](core::Step& step) {
        step(1);
        ListView1->ListItems().Clear();
        QVector<int32_t> ids;
        // The permitted ids are fetched once, ahead of the query, and each template read is then
        // checked against them.
        core::Host().PermissionsGranted(hostapi::HostObjectListType::CredentialTemplates, ids);
        step(2);
        adodb::Recordset rs = core::DB().ExecuteProcedure(QStringLiteral("qrv_FetchCredentialTemplateList"));
        step(3);
        while (!rs.EOF_()) {
            const int32_t id = rs.Fields(QStringLiteral("CredentialId")).toInt();
            if (mPublic::IsIDAllowed(id, ids)) {
                // Read through text into a number, so a null or a text that is no number counts as
                // 0 and the row gets the plain template image.
                const bool linked = rs.Fields(QStringLiteral("HasLinkedCredentials")).toString().toDouble() != 0;
                // Kept as a variant so that null can be told apart; null and 0 both leave the row
                // in normal type, another number makes it bold.
                const QVariant isDefault = rs.Fields(QStringLiteral("IsDefaultTemplate"));
                controls::ListItem row = ListView1->ListItems().Add(0, QString(), QString::number(id),
                                                                    linked ? kLinkedTemplateImage : kTemplateImage);
                // OKButton_Click reads the id from the tag, so the answer does not depend on the
                // displayed text or on how the rows are sorted.
                row.setTag(id);
                row.setSubItems(1, mPublic::GetIDFString(int16_t(rs.Fields(QStringLiteral("IDF")).toInt())));
                row.setSubItems(2, mPublic::GetFunctionSummaryDescription(id));
                row.setSubItems(3, rs.Fields(QStringLiteral("HostDescription")).toString());
                row.setBold(!isDefault.isNull() && isDefault.toInt() != 0);
            }
            // Stands outside the permission check: a template that is left out must still advance
            // the recordset, or the loop would not end.
            rs.MoveNext();
        }
        rs.Close();
        step(4);
        // OK always has a row to answer with.
        if (ListView1->ListItems().Count() > 0) ListView1->ListItems().Item(1).setSelected(true);
    });
}

void frmCredentialTemplateList::OKButton_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmCredentialTemplateList.OKButton_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        const controls::ListItem row = ListView1->SelectedItem();
        // Without a selected row nothing is answered and the window stays open.
        if (!row) return;
        int32_t id = row.Tag().toInt();
        step(2);
        // Has to precede Unload, which clears m_Parent and takes the list with it. The id was
        // copied out of the row beforehand for the same reason. An error in the callback skips
        // Unload, so the window stays open.
        if (m_Parent) m_Parent->Callback(kComponent, id, hostapi::CallbackOperation::OK, QString());
        step(3);
        Unload();
    });
}

void frmCredentialTemplateList::CancelButton_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmCredentialTemplateList.CancelButton_Click"));
    frame.run([&](core::Step&) {
        // A cancel carries 0 in place of a template id.
        if (m_Parent) m_Parent->Callback(kComponent, 0, hostapi::CallbackOperation::Cancel, QString());
    });
    // Outside the error frame, unlike in OKButton_Click, so a callback that fails does not keep
    // the window open.
    Unload();
}

void frmCredentialTemplateList::ListView1_DblClick()
{
    // A double click acts as OK, under the same condition as the button.
    if (ListView1->SelectedItem() && OKButton->isEnabled()) OKButton_Click();
}

void frmCredentialTemplateList::cmdHelp_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmCredentialTemplateList.cmdHelp_Click"));
    frame.run([&](core::Step&) { core::Host().ShowHelp(kHelpContext); });
}

void frmCredentialTemplateList::ListView1_ColumnClick(const controls::ColumnHeader& ColumnHeader)
{
    mPublic::SortListOnColumnClick(*ListView1, ColumnHeader);
}

// Escape arrives here and is answered as Cancel. QDialog's own closeEvent would come here too, but
// the override below does not call it, so the close box takes a different path.
void frmCredentialTemplateList::reject() { CancelButton_Click(); }

// The close box unloads without an answer.
void frmCredentialTemplateList::closeEvent(QCloseEvent* event)
{
    event->accept();
    Unload();
}

void frmCredentialTemplateList::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // A minimised window has no useful client size to lay the controls out in; restoring it brings
    // another resize.
    if (!isMinimized()) mPublic::LayoutListForm(*this, *ListView1, *cmdHelp, *OKButton, *CancelButton);
}

namespace mPublic {

// Each entry shows the description and carries the template id as its data, so callers should find
// a template by data: two templates may share a description.
void LoadLinkedTemplateCombo(QComboBox& Combo, int32_t CurrentTemplateId)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.LoadLinkedTemplateCombo"));
    frame.run([&](core::Step& step) {
        step(1);
        Combo.clear();
        step(2);
        QVector<int32_t> ids;
        core::Host().PermissionsGranted(hostapi::HostObjectListType::CredentialTemplates, ids);
        step(3);
        // Sorting on the lowered description ignores case, and the id settles ties, so equal
        // descriptions keep a stable order. Ids of 1 and below are not offered.
        auto rs = core::DB().Execute(QStringLiteral("select CredentialId, HostDescription from UserCredentials"
                                                    " where IsTemplate <> 0 and CredentialId > 1"
                                                    " order by lower(HostDescription), CredentialId"));
        step(4);
        for (; !rs.EOF_(); rs.MoveNext()) {
            const int32_t id = rs.Fields(QStringLiteral("CredentialId")).toInt();
            // The current template is listed even when the operator has no permission for it, so
            // an existing link can still be shown. With 12 current and only 5 permitted, 5 and 12
            // appear and 14 does not.
            if (id == CurrentTemplateId || IsIDAllowed(id, ids))
                Combo.addItem(rs.Fields(QStringLiteral("HostDescription")).toString(), id);
        }
        step(5);
        rs.Close();
        // Qt makes the first entry added to an empty combo box current. Resetting to -1 leaves
        // nothing chosen, so the caller has to select the entry it wants.
        Combo.setCurrentIndex(-1);
    });
}

} // namespace mPublic
