#pragma once
// The person editor panel: one instance shows and edits one Users row (a person or a person template)
// inside a window that embeds it. The main window docks the shared instance; the dialog hosts make their
// own. The panel's form is never shown: its tab strip, tab containers and footer are moved into the
// host's container, and the host places them on every resize.
//
// Definitions are split by concern: frmPerson.cpp (the frame: windows, layout, dirty state, name fields,
// Cancel, Undo, relays), frmPersonLoad.cpp (loading a person, the blank record, the membership tree),
// frmPersonGeneralTab.cpp (the General tab's user-defined fields), frmPersonGrids.cpp (the field tabs'
// grids and their cell editors), frmPersonTabs.cpp (the tab strip, tab rights, captions, customisation),
// frmPersonImages.cpp (the photo and the signature, their capture and export),
// frmPersonAdditionalImages.cpp (the additional-images tab), frmPersonScan.cpp (the ID scanner and the
// import of a scan), frmPersonGroupEdit.cpp (group edit, and the footer of the dialog hosts).
#include "hostapi/IdScanner.h"
#include "platform/controls/ComboBox.h"
#include "platform/controls/FlexGrid.h"
#include "platform/controls/TabStrip.h"
#include "platform/controls/TreeView.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class CredentialEditorParent;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

namespace typelib {
class DetailLogger;
}

namespace controls {
class Control;
class FlexGrid;
class ImageList;
class ListView;
class ListItem;
class ColumnHeader;
}
namespace core { class ScreenCustomization; }
namespace imaging {
class ImageBox;
class ImageViewer;
}
namespace hostapi {
class ImagePreview;
}
namespace typelib {
class DetailLogger;
}
class QGroupBox;
class QMenu;
class QAction;

// The window that embeds the editor. Callback is what every host supplies; the other members belong to
// some hosts only, and a host without one answers with error 438 (the panel treats that as the member
// being absent).
class PersonEditorParent {
public:
    virtual ~PersonEditorParent() = default;
    virtual void Callback(const QString& component, int32_t id, const QString& operation, const QString& data) = 0;
    virtual void SetAppBusy(bool busy);
    // The template window's name box.
    virtual void Callback_SetTemplateName(const QString& name);
    virtual QString Callback_GetTemplateName();
    // The main window's people and credential lists, which the credential shortcut bar reads; a host
    // without them keeps the bar hidden.
    virtual controls::ListView* ShortcutPeopleList() { return nullptr; }
    virtual controls::ListView* ShortcutCredentialList() { return nullptr; }
};

class frmPerson : public QWidget, public hostapi::ScanReceiver {
    Q_OBJECT
public:
    // The main window's panel; made on first use, destroyed by Unload.
    static frmPerson& instance();
    static bool exists();
    // Runs the shared panel's unload (the record lock of the person shown is released) and destroys it.
    static void Unload();
    // The photo folder of the main window's panel, set by the start-up before the main window loads.
    static void setPhotoPath(const QString& path);
    static QString PhotoPath();

    // A panel of a dialog host's own. Load() runs its form load.
    frmPerson();
    ~frmPerson() override;
    // Form_Load once; later calls do nothing.
    void Load();
    bool isLoaded() const { return loaded_; }

    // The panel state; one set per instance.
    struct PanelState {
        bool IsTemplateMode = false;
        bool IsGroupEditMode = false;
        bool IsLoading = false;
        bool IsDirty = false;
        bool ReadOnly = false;
        int32_t CurrentHostUserId = 0;
        bool MadeFromTemplate = false;
        int32_t NewRecordGroupId = 0;
        int32_t NewRecordFolderId = 0;
        int32_t PhotoImageId = 0;
        int32_t SignatureImageId = 0;
        QString NewPhotoFile, NewSignatureFile, DisplayedPhotoFile;
        QString ScannedCertificateFile, ScannedCertificateType;
        QString CurrentTemplateName;
    };
    const PanelState& State() const { return s_; }
    hostapi::IdScanner* ScannerObject() const { return m_ScannerObject.get(); }

    // ---- Public members, in the order of the panel's interface ----
    void setReadOnly(bool readOnly) { s_.ReadOnly = readOnly; }
    // Caption design mode, passed on by the window that embeds the panel: exactly what the panel's own
    // localizer events do.
    void EnterDesignMode();
    void ExitDesignMode();
    bool DesignMode() const;
    void setParentForm(PersonEditorParent* parent) { parent_ = parent; }
    PersonEditorParent* ParentForm() const { return parent_; }
    bool HasRecordChanged() const { return s_.IsDirty; }
    void setPhotoFolder(const QString& path) { photoFolder_ = path; }
    QString photoFolder() const { return photoFolder_; }
    // A blank person record for the group and folder (message 1355 without the right to add persons).
    void AddNewPerson(int32_t PersonGroupId, int32_t PersonFolderId);
    // Locks and shows a stored person or template; True when it is shown and locked. Any False leaves
    // the panel hidden.
    bool LoadPerson(int32_t HostUserId, bool MadeFromTemplate);
    // Stores the record shown: its Users row, images, certificate, field values and memberships in one
    // transaction, then the audit event, the "APPLY" answer to the parent (unless Unloading) and the
    // change log. False when saving is not permitted, the row is gone or a write failed: nothing is
    // stored then and the record stays as it was on the panel, changes and all.
    bool SavePerson(bool Unloading);
    // Moves the tab strip, the containers and the footer into the host's container.
    void ReassignParentWindow(QWidget* container);
    // Esc and Cancel of the dialog hosts: "GroupEdit" or "PersonTemplate" "CANCEL" to the parent.
    void cmdCancel_Click();
    // Writes every open cell editor of the tab grids back into its cell: True.
    bool LeaveAllCellEdits();
    // Whether the record may be stored: the names trimmed in place and required (host message 1359)
    // outside template mode, then every field value checked against its definition, the failing ones
    // listed together beside the host window.
    bool VerifyRequiredPersonData();
    // Drops the changes: the record is shown again as stored, or a new blank record.
    void cmdUndo_Click();
    // Shows the current record again, clean.
    void ReloadPerson();
    void Form_Unload();
    // Rebuilds the General tab's field labels and controls from the definitions.
    void LoadUserDefinedFieldSetups();
    // Places the containers and the footer on the tab strip.
    void InitTabContainers();
    // "Credential" answers go on to the parent unchanged; others are dropped.
    void Callback(const QString& Component, int32_t Id, const QString& Operation, const QString& Data);
    // Passes the busy state on to the parent, errors ignored.
    void SetAppBusy(bool busy);

    // ---- The credential shortcut bar of the General tab (frmPersonShortcuts.cpp) ----
    // Enables or disables the four shortcuts, then takes away those the operator's rights refuse.
    void EnableCredentialShortcuts(bool Enabled);
    void ApplyShortcutBarPermissions();
    // 0 add a new credential, 1 assign one, 2 preview the selected credential's badge, 3 print it.
    void imgBadgeButton_Click(int Index);
    void lblBadgeButton_Click(int Index);
    int32_t GetDefaultTemplate();
    void PrintBadgeForSelectedCredential(bool Preview);
    // The template and group-edit panels hide the bar (Hide True) for good.
    void ShowCredentialShortcuts(bool Hide);
    std::array<QLabel*, 4> imgBadgeButton{};
    std::array<QLabel*, 4> lblBadgeButton{};
    QFrame* Shape1 = nullptr;
    // Hides the panel and releases the shown person's lock.
    void HidePerson();
    // The value of a user-defined field as the panel shows it now; "" for a field it does not show.
    QString GetUDFValue(int16_t FieldNo);
    // An ID scan into the shown record; all by reference, as the scanner hands them.
    void ScannerCallback(hostapi::ScannedFields& c, QString& FullImage, QString& FaceImage, QString& SignatureImage,
                         QString& CertificateFile, QString& CertificateType) override;
    // Lets the scanner open its window by itself, or stops it; nothing without a scanner.
    void AutoShowScannerForm(bool ShowForm);

    // Creates the Users row of a new record (sp_CreateNewUser) and answers its id; 0 after an error.
    int32_t CreateNewPersonRecord();

    // The panel state, for the panel's own parts that set it (captures, scans) and for tests.
    PanelState& MutableState() { return s_; }

    // The one way the shown record becomes dirty or clean.
    void RecordChanged(bool Changed);
    // Shows or hides the panel's windows and the footer's button set of the mode.
    void ShowPersonTab(bool Visible);
    // Shows container n, hides the others.
    void ShowTabContainer(int n);
    void Form_KeyPress(int keyAscii);

    // ---- Event handlers (public, so that tests can raise what a control raises) ----
    void tabsPerson_Click();
    void cmdScan_Click();
    void txtPersonName_KeyPress(int index, int& keyAscii);
    void txtPersonName_Change(int index);
    void cmbPersonName_KeyPress(int index, int& keyAscii);
    void cmbPersonName_Change(int index);
    void cmbPersonName_LostFocus(int index);
    void txtPersonField_Change(int index);
    void tvwGroupFolderAccess_NodeCheck(const controls::Node& node);
    void tvwGroupFolderAccess_MouseDown();
    void tvwGroupFolderAccess_MouseUp();
    // The tab strip raises this before its selection changes.
    void tabsPerson_BeforeClick();
    void grdUDF_Click(int index);
    void grdUDF_LeaveCell(int index);
    void grdUDF_Scroll(int index);
    void txtUDFOverlay_KeyPress(int& KeyAscii);
    // The footer: Apply of the docked editor, OK (0) and Apply (1) of the dialog hosts, Help.
    void cmdApply_Click();
    void CmdOK_Click(int Index);
    void CmdHelp_Click();

    // ---- Field tab grids (frmPersonGrids.cpp) ----
    // Lays out the ten grids in their containers, then hides every container.
    void InitUDFGrids();
    void InitUDFGrid(controls::FlexGrid& grid);
    // Fills the grid of its tab with the record's values (NewRecord: the initial values of a blank record);
    // False after a reported error.
    bool LoadUDFGrid(int32_t HostUserId, controls::FlexGrid& grid, bool NewRecord);
    void CacheInitialUDFGridValues(int16_t tab, controls::FlexGrid& grid);
    // The grid value of a field as last loaded or applied, the change log's old value.
    QString InitialUDFGridValue(int tab, int fieldNo) const;
    void EditCell(int GridIndex);
    // Writes the editor open over a cell of the grid back into that field's row and hides it: True.
    bool LeaveCellEdit(int GridIndex);
    void LoadUDFOverlayCombo(controls::ComboBox& combo, int16_t FieldNo);
    void OverlayUDFComboControl(controls::ComboBox& combo, int GridIndex, bool IsList);
    void OverlayUDFTextControl(controls::TextBox& text, int GridIndex);
    // The data row of a field in a grid (0 when the grid does not list it); rows move when sorted.
    static int rowOfField(const controls::FlexGrid& grid, int fieldNo);

    // ---- Tabs (frmPersonTabs.cpp) ----
    // Removes every tab and adds the 13 built-in ones with their default captions.
    void ReInitTabs(controls::TabStrip& strip);
    // Adds (when permitted and missing) or removes the additional-images tab.
    void EnableAdditionalImageTab(bool Enable);
    // Removes the tabs the operator may not view and answers how many are left (the panel is hidden
    // when none is); 0 after an error.
    int16_t ApplyTabstripPermissionsEx(controls::TabStrip& strip, const QStringList& PermissionNames);
    // A tab's caption by its number: the site's customised one, the default one, or the built-in name.
    QString GetCustomizedTabCaption(int16_t TabNumber);
    void LoadCustomResources(controls::TabStrip& strip, int32_t FormId);
    void ReleaseLocalizer();
    // The tab names as designed (the rights are granted under them) and as customised, one per tab.
    QStringList TabPermissionNames, DefaultTabCaptions;
    core::ScreenCustomization* Customization = nullptr;   // Localizer, MhStretch1, DesignMode, SelectedLabel

    // ---- Windows ----
    static constexpr int TabCount = 13;
    QPointer<controls::TabStrip> tabsPerson;
    std::array<QPointer<controls::Control>, TabCount> picContainer{};
    QPointer<controls::Control> picCommonFooter;
    QPointer<QPushButton> cmdScan, cmdUndo, cmdApply, cmdHelp, cmdCancel;
    std::array<QPointer<QPushButton>, 2> cmdOK{};
    // 0 first, 1 last, 2 middle name; 0 title, 1 suffix.
    std::array<QPointer<controls::TextBox>, 3> txtPersonName{};
    std::array<QPointer<controls::ComboBox>, 2> cmbPersonName{};
    QPointer<QLabel> lblIdentity, lblLastUpdated;
    // Index = field number 1 to 14 (0 unused).
    std::array<QPointer<QLabel>, 15> lblUserdefined{};
    std::array<QPointer<controls::TextBox>, 15> txtPersonField{};
    QMap<int, QPointer<controls::ComboBox>> cmbPersonFieldDropdown;       // created on demand
    QMap<int, QPointer<controls::ComboBox>> cmbPersonFieldDropdownList;   // created on demand
    QPointer<controls::ComboBox> cmbHiddenSortedCombo;
    QPointer<controls::TreeView> tvwGroupFolderAccess;
    controls::ImageList* imlGroupFolderAccess = nullptr;
    static constexpr int UDFTabCount = 10;
    // Index = tab 1 to 10 (0 unused). Columns: group edit's mark ("X": the row is applied), the field
    // number, the caption, the value; rows are found by the field number, never by position.
    std::array<QPointer<controls::FlexGrid>, UDFTabCount + 1> grdUDF{};
    static constexpr int UDFGridMarkCol = 0, UDFGridFieldCol = 1, UDFGridCaptionCol = 2, UDFGridValueCol = 3;
    static inline const QString UDFGridMarked = QStringLiteral("X");
    QPointer<controls::TextBox> txtUDFOverlay;
    QPointer<controls::ComboBox> cmbDropdownOverlay, cmbDropDownListOverlay;
    // Static captions of the General tab: 0 "Name: (First, Last)", 2 "ID:", 13 "Record Last Updated:".
    QMap<int, QPointer<QLabel>> Label1;

    // Group edit's tick of General-tab field n (1 to 14): only ticked fields are checked and stored.
    std::array<QPointer<QCheckBox>, 15> chkPersonFieldOverlay{};

    // ---- Person templates (frmPersonTemplateMode.cpp) ----
    // A blank template (always group 1, no folder); True when at least one tab is left to show it.
    bool AddNewPersonTemplate(int32_t PersonGroupId, int32_t PersonFolderId);
    // Loads a stored template under its lock; when it cannot be shown, ("PersonTemplate", id, "CANCEL")
    // goes to the parent. True when shown.
    bool EditPersonTemplate(int32_t HostUserId);
    // The template window's name box changed.
    void TemplateRecordChanged(bool Changed);
    // The template window's save: the name from the window checked (trimmed, not empty, unique among
    // templates without regard to case), then the checks and the save. True when the template was stored;
    // NameAccepted tells whether the name passed.
    bool ApplyTemplateChanges(bool* NameAccepted = nullptr);

    // ---- Group edit (frmPersonGroupEdit.cpp) ----
    // Switches the panel into group edit for the persons (their ids as text, in list order; each person
    // once) and shows the blank group record. The panel stays in group edit for its whole life.
    void GroupEdit(const QStringList& ColPersonIDs);
    const QStringList& GroupEditList() const { return m_GroupEditList; }
    // A click on a field's tick box: the record is changed; the tick itself says whether the field applies.
    void chkPersonFieldOverlay_Click(int Index);
    QPointer<QLabel> lblGroupEditBanner, lblGroupEditFooter;
    // The captions above the name fields: title, first, middle, last name, suffix.
    std::array<QPointer<QLabel>, 5> lblNameCaption{};

    // ---- Photo and signature (frmPersonImages.cpp) ----
    // 0 the photo, 1 the signature.
    std::array<QPointer<imaging::ImageBox>, 2> ltxCapture{};
    QPointer<QLabel> lblImageHint;
    // Hidden; turns JPEG 2000 files into JPEG.
    std::unique_ptr<imaging::ImageViewer> ImageViewerCPX;
    QPointer<QMenu> mnuExportImages;
    QAction* mnuSaveImage = nullptr;
    QAction* mnuEmailImage = nullptr;
    // The capture object; made by the form load, released first by the unload.
    hostapi::ImagePreview* Preview() const { return m_Preview.get(); }
    // The panel's own folder of working image files, below the photo folder; the capture object
    // writes its results there too. Made on first use.
    QString WorkingFolder();
    void ltxCapture_DblClick(int16_t Index);
    void ImageViewerCPX_DblClick();
    void m_Preview_ImagePreviewReady(const QString& FileName);
    // The right button on the photo shows the export menu.
    void ltxCapture_MouseDown(int16_t Index, int Button, int Shift, int X, int Y);
    void mnuSaveImage_Click();
    void EmailCurrentImage();
    static QString GetCaptureFileName(bool IsPhoto);
    // Converts the file in place from JPEG 2000 to JPEG.
    void ConvertJPEG2000Image(const QString& F);

    // ---- Additional images (frmPersonAdditionalImages.cpp) ----
    // The tab's captions: 0 "Image Placeholders" over the list, 1 "Description:" in the frame.
    std::array<QPointer<QLabel>, 2> Label3{};
    QPointer<controls::ListView> lvwImageCaptions;
    QPointer<QGroupBox> fraAdditionaImage;
    QPointer<imaging::ImageBox> ltxAdditionalImage;
    QPointer<controls::TextBox> txtImageDescription;
    QPointer<QPushButton> cmdUpdateAdditionalImage, cmdDelete;
    controls::ImageList* ImageList1 = nullptr;
    void LoadAdditionalImagesTab(int32_t HostUserId);
    // The list's changes to the person's stored additional images, inside the save's transaction; a
    // write that fails is reported (and so fails the save). The caller reloads the list after the commit.
    void SaveAdditionalImages(int32_t HostUserId, typelib::DetailLogger& Logger);
    void SaveNewAdditionalImage(int32_t HostUserId, const controls::ListItem& Item, typelib::DetailLogger& Logger);
    void AdditionalImagePreviewReady(const QString& FileName);
    void LoadAdditionalImageFromDB(int32_t ImageId, const controls::ListItem& Item, const QString& Description);
    void LoadAdditionalImageFromCache(int SmallIcon, const QString& FilePath, const QString& Description);
    void lvwImageCaptions_ItemClick(const controls::ListItem& Item);
    void lvwImageCaptions_ColumnClick(const controls::ColumnHeader& Column);
    void cmdUpdateAdditionalImage_Click();
    void CmdDelete_Click();
    void txtImageDescription_KeyPress(int& keyAscii);
    void txtImageDescription_Validate();

    // The control that shows field n (1 to 14); null for a field without a definition.
    QWidget* UDFControl(int fieldNo) const { return fieldNo >= 1 && fieldNo <= 14 ? m_UDFControls[fieldNo].data() : nullptr; }
    // The texts as last loaded, the change log's old values.
    QString CachedGeneralTabUDF(int fieldNo) const { return m_GeneralTabUDFCache.value(fieldNo); }

private:
    void buildImageControls(QWidget* general);
    void buildAdditionalImagesTab(QWidget* tab);
    // The additional-images tab's controls a designer may pick.
    void registerImageDesignControls();
    void layoutAdditionalImagesTab(int width, int height);
    void CreateImageObjects();
    void ReleaseImageObjects();
    // The photo and signature of a stored person, and of the blank record.
    void LoadPersonImages();
    void LoadDefaultUserImages();
    // Empties the additional-images list with its image and description boxes.
    void ClearAdditionalImagesList();
    void buildWindows();
    void buildGeneralTab(QWidget* general);
    void Form_Load();
    void LoadDefaultUser(int32_t PersonGroupId, int32_t PersonFolderId, bool TemplateMode);
    bool LoadUDFs(int32_t HostUserId);
    void CacheGeneralTabUDFs();
    // A date field's stored text that is no date in the stored form (left from before the field's type
    // changed): shown as stored, and while the field shows it unchanged, the check passes it and a save
    // writes it back as it was. Field numbers of the General tab and the grids alike.
    void keepUndatedText(int fieldNo, int type, const QString& stored);
    bool isKeptUdfText(int fieldNo, const QString& value) const;
    // After a save: a kept text the operator replaced is kept no longer.
    void forgetReplacedKeptTexts();
    void DisplayUserDefinedControls();
    // Empties what a record shows: names, dates, field values, the membership tree.
    void ClearRecordControls();
    // A pick-only list starts every record from its defined items.
    void RestoreDefinedListItems(int fieldNo);
    QString UDFControlText(int fieldNo) const;
    void setUDFControlText(int fieldNo, const QString& text);
    controls::ComboBox* fieldCombo(QMap<int, QPointer<controls::ComboBox>>& combos, int fieldNo, controls::ComboStyle style);
    void selectFirstTab();
    void buildGrids();
    void registerDesignControls();
    void putTabStripFirstInTabOrder();
    // The panel's own windows (wherever they live now) and whether a widget is one of them or inside one.
    QList<QWidget*> panelWindows() const;
    bool ownsWidget(const QWidget* w) const;
    // Sizes a field tab's grid to its container.
    void sizeUDFGrid(int t);
    // Empties the field columns of every grid row (the marks stay).
    void clearUDFGrids();
    int gridIndexOf(const controls::FlexGrid& grid) const;
    // A tab's number: the digits after the first letter of its key.
    static int tabNumberOf(const controls::Tab& tab);
    // The grid and field an open cell editor writes back into.
    struct CellEditorTarget {
        int grid = 0;
        int fieldNo = 0;
    };
    CellEditorTarget& openedFor(const QWidget& editor);
    void placeOverlay(QWidget& editor, int GridIndex);
    QString GridUDFValue(int fieldNo) const;
    // The first row of a field on the tab grids, searched in tab order; row 0 when no grid lists it.
    struct GridCell {
        int tab = 0;
        int row = 0;
    };
    GridCell findGridRow(int fieldNo) const;
    // Writes the value column of that row; False without one.
    bool setGridUDFValue(int fieldNo, const QString& value);
    // The scanner object: created and initialised at form load when the operator may scan.
    void CreateScanner();
    // Whether a scan may fill the field in the group-edit record: only a field group edit may write.
    bool groupRecordTakes(int fieldNo) const;
    // A tab's row in the site's caption store: the customised caption (empty when there is none or
    // customisation is off) and the default one; none without a row.
    struct TabCaptionRow {
        QString customised;
        QString resourceDefault;
    };
    std::optional<TabCaptionRow> fetchTabCaption(int16_t TabNumber);
    void CacheTabPermissionNames(controls::TabStrip& strip);
    void CacheDefaultTabCaptions(controls::TabStrip& strip);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void watchKeys(QWidget* widget);
    // Saving (frmPersonSave.cpp) and checking (frmPersonCheck.cpp).
    bool ApplyChanges();
    bool ValidateUDFS();
    bool ValidateUDF(int16_t FieldNo, int16_t FieldType, const QString& Value, QString& FailureReason, bool TemplateMode);
    void SaveUDFs(int32_t HostUserId, typelib::DetailLogger& Logger);
    bool SaveUDF(int32_t UserId, int16_t FieldNo, const QString& Value);
    // Whether General-tab field n takes part in a check or save (in group edit: only when ticked, and
    // only a field group edit may write).
    bool GeneralTabUDFApplied(int fieldNo) const;
    // The same for a data row of a tab grid (in group edit: only when marked "X").
    bool UDFGridRowApplied(int tab, int row) const;
    // Whether group edit may write a field of the type on a tab (0 the General tab), whatever ticked or
    // marked it: never a unique or automatic field, never one the operator may not edit there.
    bool GroupEditMayWrite(int type, int tab) const;
    // Removes a row made for a new record whose first save did not complete, and its lock.
    void DiscardCreatedRecord(int32_t HostUserId);
    // Message 3383 for an empty name or one another template has.
    bool ValidateTemplateName(const QString& Name);
    // Group edit (frmPersonGroupEdit.cpp).
    void buildGroupEditWindows(QWidget* general);
    void ShowNameFields(bool Hide);
    void OverlayGroupEditLabels(int Count);
    void ShowFieldCheckBoxes();
    void ClearAllFieldCheckBoxes();
    void SetFieldCheckBox(int FieldNo, bool Checked);
    // A tick box is usable exactly when its field's control is.
    void SyncFieldCheckBoxes();
    void UndoAllCheckMarks();
    // Locks the group, stores every person, releases the locks: True when every person was stored.
    bool ApplyGroupEditChanges();
    bool ObtainGroupEditLocks(const QStringList& PersonIds, QString& Refusals);
    bool LockDependentCredentials(int32_t HostUserId, const QString& CodeRegion);
    void ReleaseGroupEditLocks();
    enum class GroupEditSave { Saved, Gone, Failed };
    // One person's writes in one transaction; Name gets the person's name for the failure box.
    GroupEditSave SaveGroupEditPerson(int32_t HostUserId, QString& Name);
    void GroupEdit_SaveAdditionalImages(int32_t HostUserId, typelib::DetailLogger& Logger);
    // The footer of the dialog hosts (group edit and templates).
    void ArrangeDialogButtons();
    void placeDialogButtons();

    void buildCredentialShortcuts(QWidget* general);
    void updateShortcutBarVisibility();
    bool shortcutsHiddenByHost_ = false;
    std::shared_ptr<CredentialEditorParent> credentialRelay_;

    PersonEditorParent* parent_ = nullptr;
    PanelState s_;
    QString photoFolder_;
    bool loaded_ = false;
    std::shared_ptr<hostapi::IdScanner> m_ScannerObject;
    std::array<QPointer<QWidget>, 15> m_UDFControls{};
    std::array<int, 15> m_UDFType{};
    std::array<bool, 15> m_AddedListEntry{};
    QMap<int, QString> m_GeneralTabUDFCache;
    QMap<int, QString> keptUdfTexts_;
    controls::Node m_PendingRecheckNode;   // the group-1 node the operator has just unchecked
    // Text editor, editable drop-down, pick-only list.
    std::array<CellEditorTarget, 3> m_OverlayTargets{};
    // By tab 0 to 10 and field number: each grid value as last loaded or applied.
    QVector<QVector<QString>> m_InitialUDFGridValues;
    // By grid 1 to 10 and column 1 to 3: "ASC", "DSC", or empty before the first heading sort.
    std::array<std::array<QString, 4>, UDFTabCount + 1> m_UDFGridSortOrder{};
    bool m_MouseDownInTree = false;
    std::shared_ptr<hostapi::ImagePreview> m_Preview;
    QString m_WorkFolder, m_WorkFolderBase;
    // The key of the item whose additional image is being taken.
    QString m_CaptureItemKey;
    QStringList m_GroupEditList;
    bool m_DialogButtons = false;
};
