// The tree pane of the main window: the press on the tree with the save question, the node's people,
// the search toolbar and the search results, the tree menu and its commands, and the drag of a folder.
#include "mainview/frmMainView.h"

#include "core/AppState.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/Permissions.h"
#include "core/Reports.h"
#include "folders/FolderEditing.h"
#include "folders/PersonSearchNodes.h"
#include "folders/mPersonFolderSupport.h"
#include "mainview/CredentialList.h"
#include "mainview/PeopleList.h"
#include "mainview/PersonWindows.h"
#include "mainview/TreePaneRules.h"
#include "platform/controls/Controls.h"
#include "platform/controls/quickfind/PelmarkQuickFind.h"
#include "platform/ui/Ui.h"

#include <QMenu>
#include <QTimer>

namespace {

using mPersonFolderSupport::PersonNodeKey::Root;
using mPersonFolderSupport::PersonNodeKey::Search;

// The tree pane opens at least this high (twips) from the first toolbar click on.
constexpr int16_t kMinimumTreeHeight = 800;
// The hot spot of the drag pictures.
const QPoint kDragHotSpot(15, 15);

// Items whose window is not part of the component yet are offered disabled.
bool commandAwaited(int index)
{
    if (index == mainview::TreeMenuItem::EditPersons) return !mainview::GroupEditAvailable();
    if (index == mainview::TreeMenuItem::AddPersonFromTemplate) return !mPersonFolderSupport::HasPersonTemplatePicker();
    return false;
}

// A dragged folder is moved under the node it is dropped on.
constexpr bool kFolderMovesAvailable = true;

} // namespace

void frmMainView::buildTreeMenu()
{
    mnuPersonGroupPopUp = new QMenu(this);
    mnuPersonGroupPopUp->setObjectName(QStringLiteral("mnuPersonGroupPopUp"));
    // The position in this array is the item's number throughout: it must agree with the
    // TreeMenuItem constants, with the place in mnuPersonGroupPopupChild and with the index that
    // the click handler receives.
    const char* captions[mainview::TreeMenuItem::Count] = {
        "Add Person Group", "Add Person", "Add Person from Template", "-", "Edit Persons", "-", "Add Subfolder", "-",
        "Rename", "Delete", "-", "Search", "Saved Search...", "-", "Refresh"};
    for (int index = 0; index < mainview::TreeMenuItem::Count; ++index) {
        // For a separator the caption is not used, but its "-" must stay in the array to keep the
        // later captions in place.
        QAction* item = mainview::TreeMenuItem::isSeparator(index) ? mnuPersonGroupPopUp->addSeparator()
                                                                   : mnuPersonGroupPopUp->addAction(QString::fromLatin1(captions[index]));
        item->setObjectName(QStringLiteral("mnuPersonGroupPopupChild%1").arg(index));
        // Separators are appended too, since tvwPersonFolders_MouseUp reaches the actions by the
        // same index.
        mnuPersonGroupPopupChild.append(item);
        // The index is captured by value because the loop variable is gone when the signal comes.
        // With the window as context, the connection ends when the window is destroyed.
        connect(item, &QAction::triggered, this, [this, index] { mnuPersonGroupPopupChild_Click(index); });
    }
}

// Clears the view of the shown person without asking about edits, so a caller that must protect
// them puts the save question first. HideShownPerson also closes the result list of the quick
// find.
void frmMainView::HidePersonAndCredentials()
{
    frmPerson::instance().HidePerson();
    lvwCredentials->setVisible(false);
    lvwCredentials->ListItems().Clear();
}

void frmMainView::HideShownPerson()
{
    frmPerson::instance().HidePerson();
    PelmarkQuickFind1->ShowResultList(false);
    lvwCredentials->setVisible(false);
    lvwCredentials->ListItems().Clear();
}

// ---- The press and the node's people ----

void frmMainView::tvwPersonFolders_MouseDown(int Button, int, double x, double y)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.tvwPersonFolders_MouseDown"));
    frame.run([&](core::Step& step) {
        step(1);
        // The mark belongs to the previous press. Left standing, it could make
        // tvwPersonFolders_NodeClick ignore a click that follows this press.
        m_NodeListedByPress = controls::Node();
        // The question comes before anything is hidden or selected, as a Cancel has to leave the
        // shown person in place.
        const int16_t answer = SavePersonDataIfRequired();
        step(2);
        // The answer outlasts this handler: SelectNode and tvwPersonFolders_MouseUp read it until
        // the next press sets it anew.
        m_NodeClickCancelled = answer == ui::vbCancel;
        if (m_NodeClickCancelled)
            RestoreShownPersonSelection();
        else
            HidePersonAndCredentials();
        step(3);
        const controls::Node node = tvwPersonFolders->HitTest(x, y);
        if (!node) return;
        tvwPersonFolders->setSelectedItem(node);
        // Any node pressed is noted here, with either button; whether it may be dragged is decided
        // in tvwPersonFolders_MouseMove.
        m_DragNode = node;
        step(4);
        // A right press lists the node pressed, so that the menu's row counts and its commands act on it.
        if (Button == controls::vbRightButton && node.Key() != m_CurrentNodeKey) SelectNode(node);
        // The box of the question takes the release of the press, so no node click follows: the press
        // lists the node itself.
        if (Button == controls::vbLeftButton && (answer == ui::vbYes || answer == ui::vbNo)) {
            // After a Yes or No the node is listed here and then marked. Should a click for the
            // same node arrive after all, tvwPersonFolders_NodeClick drops it and the list is not
            // loaded twice.
            SelectNode(node);
            m_NodeListedByPress = node;
        }
    });
}

void frmMainView::tvwPersonFolders_NodeClick(const controls::Node& Node)
{
    // The node the press listed already.
    if (m_NodeListedByPress && m_NodeListedByPress == Node) {
        // The mark serves for one click, so a further click on the same node lists it again.
        m_NodeListedByPress = controls::Node();
        return;
    }
    SelectNode(Node);
}

void frmMainView::SelectNode(const controls::Node& Node)
{
    // Until the next press, a press answered Cancel keeps the node listed.
    if (m_NodeClickCancelled) return;
    ListNode(Node);
}

// Finds the node whose people the list shows. It can differ from the selected item, for example
// after a cancelled press or a folder move, which change the selection but not m_CurrentNodeKey.
// The result is empty before any node has been listed.
controls::Node frmMainView::ListedNode() const
{
    if (m_CurrentNodeKey.isEmpty()) return {};
    return tvwPersonFolders->Nodes().Find(m_CurrentNodeKey);
}

// Brings selection, people list, quick find, caption and stored node key into line with one node.
// It does not look at the cancelled press; SelectNode does that before calling it.
void frmMainView::ListNode(const controls::Node& Node)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.SelectNode"));
    frame.run([&](core::Step& step) {
        step(2);
        tvwPersonFolders->setSelectedItem(Node);
        step(3);
        hostapi::PersonQueryPtr query = mPersonFolderSupport::NewPersonQuery();
        // The query made from the node serves twice: it fills the people list and then supplies
        // the scope of the quick find.
        mPersonFolderSupport::SetQueryFromNode(*query, Node);
        step(4);
        const QString key = Node.Key();
        const bool root = key == Root;
        if (root) {
            // All groups together are searched, never listed.
            lvwPeople->ListItems().Clear();
            // The root gets no scope further down, so the quick find is switched off here instead
            // of keeping that of the node listed before.
            PelmarkQuickFind1->EnableSearch(false);
        } else if (key == Search) {
            // This call builds its own query for the results; the one made above is still needed
            // for the quick find.
            DisplaySearchResults(*tvwPersonFolders, *lvwPeople);
        } else {
            mPublic::LoadPeopleListV3(*lvwPeople, *query, false);
        }
        step(5);
        if (!root) {
            // The quick find gets the same FROM, WHERE and parameters as the node's query, so that
            // it searches within the scope of the node and not among all people.
            hostapi::QueryParts parts;
            query->GetQueryParts(parts);
            PelmarkQuickFind1->SetScope(parts.From, parts.Where, parts.Parameters());
            PelmarkQuickFind1->ApplyScope();
        }
        step(6);
        setWindowTitle(QStringLiteral("Tessivar - ") + Node.FullPath());
        step(7);
        // The key is set after the list has loaded. If loading an ordinary node fails,
        // m_CurrentNodeKey and the stored key still name the node before it.
        m_CurrentNodeKey = Node.Key();
        SavePersistedNodeKey(Node.Key());
    });
}

// Sets the caption and the current key itself, because QueryBuilderCallback also calls it
// directly, when ListNode may not have run.
void frmMainView::DisplaySearchResults(controls::TreeView& tree, controls::ListView& list)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.DisplaySearchResults"));
    frame.run([&](core::Step& step) {
        step(1);
        tree.Refresh();
        step(2);
        setWindowTitle(QStringLiteral("Tessivar - ") + tree.Nodes().Item(Search).FullPath());
        // The list shows the results also after a press answered Cancel: the person commands then act
        // on them, not on the node listed before.
        m_CurrentNodeKey = Search;
        step(3);
        hostapi::PersonQueryPtr query = mPersonFolderSupport::NewPersonQuery();
        // The scope is set by hand, not taken from a node, so the results load whatever node is
        // selected.
        query->setScope(hostapi::PQS_SearchResults);
        step(4);
        mPublic::LoadPeopleListV3(list, *query, true);
    });
}

void frmMainView::QueryBuilderCallback(const QString& Reason, const QString&)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.QueryBuilderCallback"));
    frame.run([&](core::Step& step) {
        step(1);
        // The reason is compared without regard to case, and any other reason is ignored before
        // the operator is asked anything.
        if (Reason.toUpper() != QLatin1String("RESULTSREADY")) return;
        step(2);
        // A Cancel leaves the shown person and the list as they are; the results can still be
        // opened later through the search node.
        if (SavePersonDataIfRequired() == ui::vbCancel) return;
        step(3);
        HideShownPerson();
        step(4);
        // If the last press was not cancelled, this lists the search node in full, with selection,
        // quick find scope and stored key. The direct call below does not do those three.
        SelectNode(tvwPersonFolders->Nodes().Item(Search));
        step(5);
        // Also when the node stayed as it was after a cancelled press.
        DisplaySearchResults(*tvwPersonFolders, *lvwPeople);
    });
}

// ---- Toolbar ----

void frmMainView::tbrSearch_ButtonClick(const controls::Button& Button)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.tbrSearch_ButtonClick"));
    frame.run([&](core::Step& step) {
        // The inner try sits inside the frame so that a refused pane height ends quietly here; any
        // other error is thrown on to the frame.
        try {
            step(1);
            // A click on either button raises a low height for good: 300 becomes 800, while 1200
            // stays. SavePersistedProperties later stores the raised value.
            if (m_TreeHeight < kMinimumTreeHeight) m_TreeHeight = kMinimumTreeHeight;
            step(2);
            const QString key = Button.Key();
            if (key == QLatin1String("SEARCH")) {
                if (SavePersonDataIfRequired() == ui::vbCancel) return;
                step(3);
                HideShownPerson();
                step(4);
                // The toolbar searches from the root, so from all groups; the Search item of the
                // tree menu starts at the selected node instead.
                mPersonFolderSupport::SearchNode(tvwPersonFolders->Nodes().Item(Root));
            } else if (key == QLatin1String("EXPLORE")) {
                step(5);
                const int toolbarHeight = tbrSearch->Height();
                const bool open = Button.Value() == controls::tbrPressed;
                // The shut pane keeps the toolbar's height, as the button that opens the tree
                // again is on it.
                Splitter->Panes(0).setHeight(open ? toolbarHeight + m_TreeHeight : toolbarHeight);
                step(6);
                // Opening or shutting the pane changes the visible part of the tree, so the
                // selected node is scrolled back into view.
                controls::Node selected = tvwPersonFolders->SelectedItem();
                if (tvwPersonFolders->Nodes().Count() > 0 && selected) selected.EnsureVisible();
            }
        } catch (const platform::ComError& e) {
            // A pane height the splitter refuses: the pane stays as it was.
            if (e.Number() == controls::err::InvalidPropertyValue) return;
            throw;
        }
    });
}

// ---- The tree menu ----

void frmMainView::tvwPersonFolders_MouseUp(int Button, int, double x, double y)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.tvwPersonFolders_MouseUp"));
    frame.run([&](core::Step& step) {
        step(1);
        // After a cancelled press the list still belongs to the earlier node, so no menu is
        // offered for the one under the pointer.
        if (m_NodeClickCancelled) return;
        step(2);
        mainview::TreeMenuRights rights;
        rights.Admin = mPublic::IsCurrentOperatorAdminitratorsMember();
        hostapi::NTConnection& host = core::Host();
        rights.GroupRights = host.PermissionGranted(10, hostapi::HostPermission::AddPersonGroup);
        rights.FolderRights = host.PermissionGranted(10, hostapi::HostPermission::AddPersonFolder);
        hostapi::Security& security = host.security();
        // The component type has to be set before the three questions below, since they are asked
        // of this shared object and not of a person record.
        security.setComponentType(hostapi::HostComponentType::Person);
        rights.AddNew = security.CanAddNew();
        rights.ViewSave = security.CanView() && security.CanSave();
        step(3);
        // A release ends the scrolling that tvwPersonFolders_DragOver may have started.
        if (m_DragNode) tmrTreeDragDrop->stop();
        step(4);
        const controls::Node node = tvwPersonFolders->HitTest(x, y);
        if (!node || Button != controls::vbRightButton) return;
        step(5);
        const auto items = mainview::TreeMenuItems(node.Key(), rights, lvwPeople->ListItems().Count());
        for (int index = 0; index < mainview::TreeMenuItem::Count; ++index) {
            QAction* item = mnuPersonGroupPopupChild[index];
            item->setVisible(items[index].Visible);
            // Both tests must pass: the operator's rights and the node allow the item, and the
            // window behind it is available.
            item->setEnabled(items[index].Enabled && !commandAwaited(index));
            // A message number of 0 keeps the caption the item already has.
            if (items[index].CaptionMessage) item->setText(mPublic::GetResourceString(items[index].CaptionMessage));
        }
        step(6);
        // The chosen item's triggered signal carries out its command.
        ui::PopupMenu(mnuPersonGroupPopUp);
    });
}

void frmMainView::mnuPersonGroupPopupChild_Click(int Index)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.mnuPersonGroupPopupChild_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        namespace item = mainview::TreeMenuItem;
        // The commands act on the tree's selected item, which the right press set before the menu
        // opened.
        controls::TreeView& tree = *tvwPersonFolders;
        switch (Index) {
        case item::AddPersonGroup:
            mPersonFolderSupport::AddGroupToNode(tree);
            break;
        case item::AddPersonFromTemplate:
            mPersonFolderSupport::AddPersonFromPersonTemplateToNode(this, tree);
            break;
        case item::AddSubfolder:
            mPersonFolderSupport::AddSubFolderToNode(tree);
            break;
        case item::Rename:
            mPersonFolderSupport::BeginNodeLabelEdit(tree);
            break;
        case item::Delete:
            mPersonFolderSupport::DeleteNode(tree);
            step(4);
            // The deletion can leave another node selected, so the caption is made from the
            // selection as it is afterwards.
            if (tree.SelectedItem()) setWindowTitle(QStringLiteral("Tessivar - ") + tree.SelectedItem().FullPath());
            break;
        case item::AddPerson:
            AddPersonToNode(*tvwPersonFolders);
            break;
        case item::EditPersons:
            MultiplePersonEdit(*lvwPeople, true);
            break;
        case item::Search:
            // Only a Cancel stops the search; after Yes or No the shown person is hidden before
            // the search begins.
            if (SavePersonDataIfRequired() == ui::vbCancel) return;
            step(2);
            HideShownPerson();
            step(3);
            mPersonFolderSupport::SearchSelectedNode(*tvwPersonFolders);
            break;
        case item::SavedSearch:
            mPersonFolderSupport::SavedSearchNode(tvwPersonFolders->SelectedItem());
            break;
        case item::Refresh:
            mPersonFolderSupport::ReloadPersonFolderPane(*tvwPersonFolders);
            break;
        default:
            // Separators.
            break;
        }
    });
}

void frmMainView::AddPersonToNode(controls::TreeView& tree)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.AddPersonToNode"));
    frame.run([&](core::Step& step) {
        step(1);
        const controls::Node node = tree.SelectedItem();
        const QString key = node.Key();
        // The root and the search results are no place to file a person, so the command ends
        // before anything is hidden.
        if (key == Root || key == Search) return;
        step(2);
        HidePersonAndCredentials();
        step(3);
        int32_t groupId = 0, folderId = 0, kind = 0;
        // Fills the ids by reference; AddNewPerson takes the group and folder from them to place
        // the new person.
        mPersonFolderSupport::ParseNodeInfo(node, groupId, folderId, kind);
        step(4);
        frmPerson::instance().AddNewPerson(groupId, folderId);
        step(5);
        mPublic::UpdateStatusBar();
    });
}

void frmMainView::tvwPersonFolders_AfterLabelEdit(bool* Cancel, const QString& NewString)
{
    // The node is fetched before the edit is completed, so the comparison below is made with the
    // node that was edited, whatever happens to the selection meanwhile.
    const controls::Node renamed = tvwPersonFolders->SelectedItem();
    // The node takes the new text only when it was stored.
    const bool stored = mPersonFolderSupport::CompleteNodeLabelEdit(*tvwPersonFolders, NewString);
    // Cancelling the edit makes the tree keep the old text, in step with what is stored.
    if (Cancel) *Cancel = !stored;
    if (!stored || !renamed) return;
    // The node takes its new text only after this handler, so the path of the listed node is made with
    // it here; a rename of the listed node or of one above it changes the caption.
    const controls::Node listed = ListedNode();
    QStringList texts;
    bool changed = false;
    // Walks from the listed node up to the root and puts each text in front. With Night listed
    // under All and Staff, renaming Staff to Crew yields All, Crew, Night and a new caption.
    // Renaming a node off this path leaves changed false, and with no node listed the loop does
    // not run.
    for (controls::Node node = listed; node; node = node.Parent()) {
        const bool isRenamed = node.Key() == renamed.Key();
        changed |= isRenamed;
        texts.prepend(isRenamed ? NewString : node.Text());
    }
    if (changed) setWindowTitle(QStringLiteral("Tessivar - ") + texts.join(tvwPersonFolders->PathSeparator()));
}

// ---- Dragging a folder ----

void frmMainView::tvwPersonFolders_MouseMove(int Button, int, double x, double y)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.tvwPersonFolders_MouseMove"));
    frame.run([&](core::Step& step) {
        step(1);
        // A drag needs the left button held and a node noted by the press, and must not be started
        // a second time while one is running.
        if (Button != controls::vbLeftButton || !m_DragNode || tvwPersonFolders->isDragging()) return;
        step(2);
        const controls::Node node = tvwPersonFolders->HitTest(x, y);
        if (!node) return;
        step(3);
        const QString key = node.Key();
        if (!key.toUpper().startsWith(mPersonFolderSupport::PersonNodeKey::FolderPrefix)) {
            // Groups and the root do not move: no drag before the next press.
            m_DragNode = controls::Node();
            return;
        }
        step(4);
        // The locks are checked before the drag begins, so the operator learns of them before
        // choosing a target.
        if (DoesFolderContainLockedPersons(mPersonFolderSupport::NodeKeyId(key))) {
            ui::MsgBox(mPublic::GetResourceString(3238), ui::vbExclamation, ui::applicationTitle());
            return;
        }
        step(5);
        tvwPersonFolders->setDragIcon(imgDrag, kDragHotSpot);
        tvwPersonFolders->Drag(controls::vbBeginDrag);
    });
}

// Matches the lock rows with the persons filed directly under the given folder id. The value
// handed to the frame for a failure is false, which the caller reads as no lock found.
bool frmMainView::DoesFolderContainLockedPersons(int32_t PersonFolderID)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.DoesFolderContainLockedPersons"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        // Any person lock counts, whichever workstation holds it.
        adodb::Recordset rs = core::DB().Execute(
            QStringLiteral("select componentID from ComponentLocks where ComponentID = 16 and RowID in "
                           " (select HostUserID from PersonFoldersToPersons where PersonFolderID = ?)"),
            {PersonFolderID});
        step(2);
        // One row is enough, so the result is not read any further.
        const bool locked = !rs.EOF_();
        rs.Close();
        return locked;
    });
}

// Judges the node under the pointer on each move and shows the verdict through icon and highlight.
// The highlight is also the message to tvwPersonFolders_DragDrop, which takes its target from
// there.
void frmMainView::tvwPersonFolders_DragOver(QWidget*, double x, double y, int)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.tvwPersonFolders_DragOver"));
    frame.run([&](core::Step& step) {
        step(1);
        if (!m_DragNode) return;
        step(2);
        const controls::Node node = tvwPersonFolders->HitTest(x, y);
        bool allowed = false;
        if (node) {
            int32_t groupId = 0, folderId = 0, kind = 0;
            mPersonFolderSupport::ParseNodeInfo(node, groupId, folderId, kind);
            const controls::Node parent = m_DragNode.Parent();
            // The rule is given the target's key and group, the key of the folder's present parent
            // (empty if it has none) and whether the folder lies above the target, where a move
            // would make a loop.
            allowed = kFolderMovesAvailable
                      && mainview::FolderDropAllowed(node.Key(), groupId, parent ? parent.Key() : QString(),
                                                     mPersonFolderSupport::IsSourceNodeInParentHeirarchyOfTargetNode(m_DragNode, node));
        }
        tvwPersonFolders->setDragIcon(allowed ? imgDrag : imgNoDrop, kDragHotSpot);
        // A refused node clears the highlight, so a drop there finds no target and moves nothing.
        tvwPersonFolders->setDropHighlight(allowed ? node : controls::Node());
        step(3);
        const int direction = mainview::DragScrollDirection(y, tvwPersonFolders->Height());
        if (direction != 0) {
            m_ScrollDirection = int16_t(direction);
            // The timer goes on scrolling while the pointer rests near the edge and sends no
            // moves; it stops once the direction is 0.
            tmrTreeDragDrop->start();
        } else {
            tmrTreeDragDrop->stop();
        }
    });
}

void frmMainView::tmrTreeDragDrop_Timer()
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.tmrTreeDragDrop_Timer"));
    frame.run([&](core::Step& step) {
        step(1);
        // Scrolls one line per tick: -1 goes one way, and any other stored value counts as 1.
        tvwPersonFolders->ScrollLine(m_ScrollDirection == -1 ? -1 : 1);
    });
}

void frmMainView::tvwPersonFolders_DragDrop(QWidget*, double, double)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.tvwPersonFolders_DragDrop"));
    // Runs on every way out, also after a refused target or a No. It comes after the body below,
    // which still needs m_DragNode. Errors from the highlight are ignored so that the node is
    // still released and the timer stopped.
    core::OnExit cleanUp([&] {
        core::IgnoreErrors([&] { tvwPersonFolders->setDropHighlight(controls::Node()); });
        m_DragNode = controls::Node();
        tmrTreeDragDrop->stop();
    });
    frame.run([&](core::Step& step) {
        step(1);
        // The target is the highlighted node, not the one at the drop position, so
        // tvwPersonFolders_DragOver has already approved it.
        const controls::Node target = tvwPersonFolders->DropHighlight();
        if (!target) return;
        step(2);
        // A drop on the folder itself acts as a click on it; on another node the folder moves there
        // once the operator has said so, and is then the selected node (the list stays as it was).
        if (target.Key() == m_DragNode.Key()) {
            SelectNode(m_DragNode);
            return;
        }
        step(3);
        if (ui::MsgBox(mPublic::GetResourceString(3343), ui::vbYesNo, ui::applicationTitle()) != ui::vbYes) return;
        step(4);
        mPersonFolderSupport::MoveNode(m_DragNode, target);
        step(5);
        // Sets the selection directly and not through SelectNode, which would load the list anew
        // and change m_CurrentNodeKey. If the move throws, this line is not reached.
        tvwPersonFolders->setSelectedItem(m_DragNode);
    });
}
