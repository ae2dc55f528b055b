#pragma once
// The main window in which operators work: the tree of person groups and folders, the quick-find box
// and the people list, the credentials of the person chosen, the docked person editor and the status
// bar, in a splitter of four panes. One instance per process; unloading destroys it and the next use
// makes a new one.
//
// Other windows and the shared list procedures reach lvwPeople, lvwCredentials, tvwPersonFolders and
// StatusBar1 directly through instance().
#include "hostapi/Parent.h"
#include "hostapi/PersonSearch.h"
#include "person/frmPerson.h"
#include "platform/controls/ListView.h"
#include "platform/controls/TreeView.h"
#include "typelib/Credential.h"

#include <QList>
#include <QVector>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>

class QAction;
class QMenu;
class QTimer;

namespace controls {
class Button;
class ColumnHeader;
class ImageList;
class Panel;
class PictureBox;
class ProgressBar;
class Splitter;
class StatusBar;
class Toolbar;
class TreeView;
}
namespace PelmarkQuickFindControl {
class PelmarkQuickFind;
}
namespace core {
class ScreenCustomization;
}

class QScrollArea;

class frmMainView : public QMainWindow,
                    public hostapi::QueryBuilderParent,
                    public PersonEditorParent,
                    public typelib::CredentialParent,
                    public hostapi::Parent {
    Q_OBJECT
public:
    static frmMainView& instance();
    // The lists the person editor's credential shortcut bar reads.
    controls::ListView* ShortcutPeopleList() override { return lvwPeople; }
    controls::ListView* ShortcutCredentialList() override { return lvwCredentials; }
    static bool exists();
    // Closes the window as its close box does: the close check first, then the unload, which tells the
    // host "Close". False when the close check kept the window open (the window is then untouched).
    static bool Unload();

    // The host's parent object: owner window and receiver of the window's notifications. Set before
    // the window loads.
    hostapi::ParentPtr m_Parent;
    void setParentObject(hostapi::ParentPtr parent) { m_Parent = std::move(parent); }

    // Loads the window on first use, then shows it (modeless, centred on the screen the first time).
    void Show();
    // Runs the window's load once; later calls do nothing.
    void Load();
    bool isLoaded() const { return loaded_; }

    // ---- The window's interface, in its member order ----
    void setPhotoPath(const QString& path) { photoPath_ = path; }
    QString PhotoPath() const { return photoPath_; }
    // Selects the operator's remembered node (or the first group) and recounts the status bar.
    void LoadPeople();
    // Makes the node the current one: the people list, the quick-find scope, the caption and the
    // remembered node follow it.
    void SelectNode(const controls::Node& Node);
    void ReloadCurrentlySelectedPerson();
    // Offers to save the docked person's unsaved changes: 0 no question was needed, 6 saved, 7 the
    // changes were undone, 2 Cancel (or a save that was refused or failed): the caller stops.
    int16_t SavePersonDataIfRequired();
    // Busy (a modal child is open): the window goes back to its previous owner; not busy: the host's
    // window owns it again.
    void SetAppBusy(bool busy) override;
    void Callback(const QString& Component, int32_t Id, const QString& Operation, const QString& Data) override;
    // F5: the people list refilled for the selected node (after the save question) and the status bar.
    void onRefreshEvent();
    void OnSyncData(const QString& sType, int32_t lData, const QVariant& vData, const QString& Sender,
                    const QString& Recipient);
    void OnSoftwareEvent(int32_t eventNumber, const QString& text);
    void QueryBuilderCallback(const QString& Reason, const QString& SearchResultsTable) override;
    // A person changed elsewhere: "ADD", "DELETE", "MODIFY" or "REFRESH" (any letter case), then the
    // status bar.
    void OnExternalPersonChange(const QString& Action, int32_t& HostUserId);
    // A credential changed elsewhere: the status bar is recounted.
    void OnExternalCredentialChange(const QString& Action, int32_t CredentialId);

    // The window that owns the search dialogs.
    QWidget* hwnd() override { return this; }

    // Tools "&Preferences...": the Preferences dialog, modal, then the quick-find list takes the size
    // stored there.
    void mnuToolPreferences_Click();
    // Tools "User &Defined Fields..." (permission 36): the save question, the setup's lock, then the
    // setup modally; the setup releases the lock when it closes.
    void mnuToolUserDefinedFields_Click();
    // Tools "&Device Configuration...": the plug-in, modal, with this window, the host and the connection.
    void mnuToolDeviceConfiguration_Click();

    // ---- Menus (frmMainViewMenus.cpp) ----
    void mnuFileChild_Click(int Index);
    void mnuViewChild_Click(int Index);
    void mnuToolchild_Click(int Index);
    void mnuHelpChild_Click();
    bool IsDeviceConfigPluginInstalled();
    // The people list's field columns 5 to 18 shown (2000 twips, after a refill) or hidden.
    void UpdateUDFSummaryHeader();

    // ---- The person popup and person deletion (frmMainViewPersons.cpp) ----
    void mnuPersonPopupChild_Click(int Index);
    // Opens the group editor for the person rows of the list: all of them, or the selected ones.
    void MultiplePersonEdit(controls::ListView& List, bool AllRows);
    // Selected rows of the list, special rows included.
    int32_t CountSelectedItems(controls::ListView& List);
    void AppendCredentialsAssignedToPerson(int32_t HostUserId, QString& CredentialIds);
    // Queues "DELETE_CREDENTIAL" on every controller holding a listed credential, in one host batch.
    // False when the queueing failed (reported).
    bool SubmitCredentialsForDeletion(const QString& CredentialIds);
    void DeletePeopleFromListAsBatch2();
    // Sets the person popup's items for the selection, the node and the operator's rights.
    void SetUpPersonPopup(bool RemoveAllowed);

    // Refills the people list for the tree's selected node (the argument is not read).
    void LoadPeoplePaneV3(const QString& unused = {});
    // Adds the row of a person just stored, when the person is inside the selected node, and selects it.
    void AddPersonToList(int32_t& HostUserId);
    // Reads the selected person row again from the database.
    void UpdateSelectedPersonFromDB();

    // ---- Controls ----
    controls::Splitter* Splitter = nullptr;
    controls::PictureBox* UpperLeftPane = nullptr;     // pane 0: toolbar and tree
    controls::PictureBox* LeftPane = nullptr;          // pane 1: quick find and people
    controls::PictureBox* RightTopPane = nullptr;      // pane 2: credentials
    controls::PictureBox* RightBottomPane = nullptr;   // pane 3: the docked person editor
    controls::Panel* UpperLeftBanner = nullptr;
    controls::Panel* topLeftBanner = nullptr;
    controls::Panel* RightTopBanner = nullptr;
    controls::Panel* RightBottomBanner = nullptr;
    // Below the banner of pane 3: the docked editor's windows scroll when the pane is smaller than they are.
    QScrollArea* PersonScroll = nullptr;
    QWidget* PersonHost = nullptr;
    controls::Toolbar* tbrSearch = nullptr;
    controls::TreeView* tvwPersonFolders = nullptr;
    PelmarkQuickFindControl::PelmarkQuickFind* PelmarkQuickFind1 = nullptr;
    controls::ListView* lvwPeople = nullptr;
    controls::ListView* lvwCredentials = nullptr;
    controls::StatusBar* StatusBar1 = nullptr;
    controls::ProgressBar* ProgressBar1 = nullptr;
    QTimer* tmrTreeDragDrop = nullptr;
    // The tree menu and its fifteen items.
    QMenu* mnuPersonGroupPopUp = nullptr;
    QList<QAction*> mnuPersonGroupPopupChild;
    // The menu bar: File, View, Tools and Help, and their items by index.
    QMenu* mnuFile = nullptr;
    QMenu* mnuView = nullptr;
    QMenu* mnuTools = nullptr;
    QMenu* mnuHelp = nullptr;
    QList<QAction*> mnuFileChild;
    QList<QAction*> mnuViewChild;
    QList<QAction*> mnuToolchild;
    QList<QAction*> mnuHelpChild;
    // The people list's person menu and its eight items.
    QMenu* mnuPersonPopup = nullptr;
    QList<QAction*> mnuPersonPopupChild;
    QPixmap imgDrag;
    QPixmap imgNoDrop;
    controls::ImageList* imlSearch = nullptr;
    controls::ImageList* ImageList1 = nullptr;          // the people and credential lists' pictures
    controls::ImageList* imlTreeViewIcons = nullptr;    // the tree's pictures

    // ---- Window state ----
    // The last tree height of at least 100 twips; the tree pane opens to it.
    int16_t RememberedTreeHeight() const { return m_TreeHeight; }
    // The owner the window had before the host's window was made its owner.
    QWidget* PreviousOwner() const { return m_PreviousOwner; }
    // Screen-customisation design mode.
    bool DesignMode() const;
    // The node last selected through SelectNode.
    QString CurrentNodeKey() const { return m_CurrentNodeKey; }
    // The node whose people the list shows (m_CurrentNodeKey). After a folder drag, a refused drag or a
    // press answered Cancel the tree's selection is another node: the person commands and the list's
    // refills and row queries act on this one. Null when the list belongs to no node of the tree.
    controls::Node ListedNode() const;

    // Twips of the window sizes the load applies.
    static constexpr int DesignedHeight = 9030;
    static constexpr int DesignedWidth = 13665;
    static constexpr int BannerHeight = 360;
    static constexpr int CredentialPaneMinHeight = 1645;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    frmMainView();
    ~frmMainView() override;

    void buildControls();
    void Form_Load();
    void Form_Unload();
    void Form_Activate();
    void Form_KeyDown(int keyCode, int shift);
    // True when the close is to be cancelled.
    bool ConfirmClose();
    void destroyWindow();

    void AttachToHostWindow();
    void InitializeQuickFindControl();
    // The stored size of the quick-find list; an error when it does not fit 16 bits.
    static int16_t StoredQuickFindQuerySize();
    void UpperLeftPane_Resize();
    void LeftPane_Resize();
    void RightTopPane_Resize();
    void RightBottomPane_Resize();
    void Splitter_Resize(const QList<int>& panes);
    void ReleaseLocalizer();

    // Persisted view settings of the operator; the defaults until they are stored per operator.
    void LoadPersistedSettings();
    void SavePersistedSettings();
    QString LoadPersistedNodeKey();
    void SavePersistedNodeKey(const QString& NodeKey);
    void LoadPersistedProperties();
    void SavePersistedProperties();
    // Menu items and their rights.
    void ApplyToolMenuPermissions();
    void ApplyFileMenuPermissions();
    void buildMenus();
    void buildPersonPopup();

    void connectHandlers();

    // ---- The tree pane (frmMainViewTree.cpp) ----
    void buildTreeMenu();
    void tvwPersonFolders_MouseDown(int Button, int Shift, double x, double y);
    void tvwPersonFolders_NodeClick(const controls::Node& Node);
    void tvwPersonFolders_MouseMove(int Button, int Shift, double x, double y);
    void tvwPersonFolders_MouseUp(int Button, int Shift, double x, double y);
    void tvwPersonFolders_AfterLabelEdit(bool* Cancel, const QString& NewString);
    void tvwPersonFolders_DragOver(QWidget* Source, double x, double y, int State);
    void tvwPersonFolders_DragDrop(QWidget* Source, double x, double y);
    void tmrTreeDragDrop_Timer();
    void tbrSearch_ButtonClick(const controls::Button& Button);
    void mnuPersonGroupPopupChild_Click(int Index);
    // The last search results in the list, without special rows.
    void DisplaySearchResults(controls::TreeView& tree, controls::ListView& list);
    void AddPersonToNode(controls::TreeView& tree);
    bool DoesFolderContainLockedPersons(int32_t PersonFolderID);
    // The docked editor hidden and the credential list emptied, before another scope is shown.
    void HidePersonAndCredentials();
    // The same, and the quick-find drop-down closed, before another row or a search is acted on.
    void HideShownPerson();

    // SelectNode without the hold of a cancelled press: for the refills that follow a change of the
    // listed persons, which must show what is stored whatever the last press was answered.
    void ListNode(const controls::Node& Node);
    // The docked editor after the memberships of these persons changed: a shown person that stays
    // listed is read again, one that left the list is hidden (its lock released), so that its next
    // Apply cannot write the memberships read before.
    void FollowChangedMemberships(const QVector<int32_t>& HostUserIds);
    // Shows a person just made from a template in the docked editor, its row still to come.
    void ShowPersonMadeFromTemplate(int32_t HostUserId);

    // ---- People and credential rows (frmMainViewLists.cpp) ----
    // The save question itself; Unloading tells the editor that no answer is wanted after the save.
    int16_t AskToSavePerson(bool Unloading);
    bool SelectPersonFromList();
    void lvwPeople_Click();
    void lvwPeople_DblClick();
    void lvwPeople_KeyPress(int* KeyAscii);
    void lvwPeople_MouseDown(int Button, int Shift, double x, double y);
    void lvwPeople_MouseUp(int Button, int Shift, double x, double y);
    void lvwPeople_ColumnClick(const controls::ColumnHeader& ColumnHeader);
    void lvwPeople_OLECompleteDrag(int Effect);
    void PelmarkQuickFind1_OnResult(const QString& key);
    void lvwCredentials_DblClick();
    void lvwCredentials_MouseUp(int Button);
    void lvwCredentials_ColumnClick(const controls::ColumnHeader& ColumnHeader);
    // A click on a column header sorts by it, a second click reverses the order.
    static void SortByColumn(controls::ListView& list, const controls::ColumnHeader& column);
    // After Cancel at the save question the selection goes back to the row of the person shown.
    void RestoreShownPersonSelection();

    QString photoPath_;
    QPointer<QWidget> m_PreviousOwner;
    int16_t m_TreeHeight = 0;
    int32_t m_DefaultProfileId = 0;
    // The tree pane.
    controls::Node m_DragNode;
    int16_t m_ScrollDirection = 0;
    bool m_NodeClickCancelled = false;
    // The node that the last press, answered at the save question, listed itself.
    controls::Node m_NodeListedByPress;
    // The people list.
    controls::ListItem m_CurrentPersonItem;
    bool m_MultiplePeopleSelected = false;
    int16_t m_PeopleMouseButton = 0;
    // The last press on the people list was answered Cancel: the click, double click or Enter that
    // follows keeps the person shown.
    bool m_PeopleClickCancelled = false;
    // The last press, answered at the save question, acted on its row itself.
    bool m_PeoplePressActed = false;
    QString m_CurrentNodeKey;
    bool loaded_ = false;
    bool shownOnce_ = false;
    bool unloading_ = false;
    core::ScreenCustomization* customization_ = nullptr;
};
