#pragma once
// The person editor panel: one instance shows and edits one Users row (a person or a person template)
// inside a window that embeds it. The main window docks the shared instance; the dialog hosts make their
// own. The panel's form is never shown: its tab strip, tab containers and footer are moved into the
// host's container, and the host places them on every resize.
//
// Definitions are split by concern: frmPerson.cpp (the frame: windows, layout, dirty state, name fields,
// Cancel, Undo, relays), frmPersonLoad.cpp (loading a person, the blank record, the membership tree),
// frmPersonGeneralTab.cpp (the General tab's user-defined fields).
#include "platform/controls/ComboBox.h"
#include "platform/controls/TabStrip.h"
#include "platform/controls/TreeView.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

class QLabel;
class QPushButton;

namespace controls {
class Control;
class ImageList;
}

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
};

class frmPerson : public QWidget {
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
        bool DesignMode = false;
    };
    const PanelState& State() const { return s_; }

    // ---- Public members, in the order of the panel's interface ----
    void setReadOnly(bool readOnly) { s_.ReadOnly = readOnly; }
    void EnterDesignMode() { s_.DesignMode = true; }
    void ExitDesignMode() { s_.DesignMode = false; }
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
    // Stores nothing yet and answers False: the save of a person is still to come.
    bool SavePerson(bool Unloading);
    // Moves the tab strip, the containers and the footer into the host's container.
    void ReassignParentWindow(QWidget* container);
    // Esc and Cancel of the dialog hosts: "GroupEdit" or "PersonTemplate" "CANCEL" to the parent.
    void cmdCancel_Click();
    // Commits any open cell editor of the tab grids (none yet): True.
    bool LeaveAllCellEdits();
    // The first and last name are required (host message 1359 when one is missing).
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
    // Hides the panel and releases the shown person's lock.
    void HidePerson();
    // The value of a user-defined field as the panel shows it now; "" for a field it does not show.
    QString GetUDFValue(int16_t FieldNo);
    void setAutoShowScannerForm(bool show) { autoShowScanner_ = show; }

    // Creates the Users row of a new record (sp_CreateNewUser) and answers its id; 0 after an error.
    int32_t CreateNewPersonRecord();

    // The one way the shown record becomes dirty or clean.
    void RecordChanged(bool Changed);
    // Shows or hides the panel's windows and the footer's button set of the mode.
    void ShowPersonTab(bool Visible);
    // Shows container n, hides the others.
    void ShowTabContainer(int n);
    void Form_KeyPress(int keyAscii);

    // ---- Event handlers (public, so that tests can raise what a control raises) ----
    void tabsPerson_Click();
    void txtPersonName_KeyPress(int index, int& keyAscii);
    void txtPersonName_Change(int index);
    void cmbPersonName_KeyPress(int index, int& keyAscii);
    void cmbPersonName_Change(int index);
    void cmbPersonName_LostFocus(int index);
    void txtPersonField_Change(int index);
    void tvwGroupFolderAccess_NodeCheck(const controls::Node& node);
    void tvwGroupFolderAccess_MouseDown();
    void tvwGroupFolderAccess_MouseUp();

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

    // The control that shows field n (1 to 14); null for a field without a definition.
    QWidget* UDFControl(int fieldNo) const { return fieldNo >= 1 && fieldNo <= 14 ? m_UDFControls[fieldNo].data() : nullptr; }
    // The texts as last loaded, the change log's old values.
    QString CachedGeneralTabUDF(int fieldNo) const { return m_GeneralTabUDFCache.value(fieldNo); }

private:
    void buildWindows();
    void buildGeneralTab(QWidget* general);
    void Form_Load();
    void LoadDefaultUser(int32_t PersonGroupId, int32_t PersonFolderId, bool TemplateMode);
    bool LoadUDFs(int32_t HostUserId);
    void CacheGeneralTabUDFs();
    void DisplayUserDefinedControls();
    // Empties what a record shows: names, dates, field values, the membership tree.
    void ClearRecordControls();
    // A pick-only list starts every record from its defined items.
    void RestoreDefinedListItems(int fieldNo);
    QString UDFControlText(int fieldNo) const;
    void setUDFControlText(int fieldNo, const QString& text);
    controls::ComboBox* fieldCombo(QMap<int, QPointer<controls::ComboBox>>& combos, int fieldNo, controls::ComboStyle style);
    void selectFirstTab();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void watchKeys(QWidget* widget);

    PersonEditorParent* parent_ = nullptr;
    PanelState s_;
    QString photoFolder_;
    bool loaded_ = false;
    bool autoShowScanner_ = false;
    std::array<QPointer<QWidget>, 15> m_UDFControls{};
    std::array<int, 15> m_UDFType{};
    std::array<bool, 15> m_AddedListEntry{};
    QMap<int, QString> m_GeneralTabUDFCache;
    controls::Node m_PendingRecheckNode;   // the group-1 node the operator has just unchecked
    bool m_MouseDownInTree = false;
};
