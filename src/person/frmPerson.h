#pragma once
// The person editor panel as the windows that embed it call it: the main window docks its tab strip
// in the lower right pane, hides it before the people list changes, asks it whether a person with
// unsaved changes is shown and has it save or drop them.
//
// The editor proper (tabs, fields, images, saving) is its own subsystem. Until it is in place the panel
// keeps only the state its callers rely on: LoadPerson checks the view right, locks the person until it
// is hidden again and keeps the record's names, without showing its tabs; AddNewPerson offers nothing
// yet. ShowRecord puts a record on the panel for the callers' tests.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>

class QTabWidget;

// The window that embeds the editor: it receives the editor's answers and its busy relay.
class PersonEditorParent {
public:
    virtual ~PersonEditorParent() = default;
    virtual void Callback(const QString& component, int32_t id, const QString& operation, const QString& data) = 0;
    virtual void SetAppBusy(bool busy) = 0;
};

class frmPerson : public QWidget {
    Q_OBJECT
public:
    // The main window's panel; made on first use, destroyed by Unload.
    static frmPerson& instance();
    static bool exists();
    // Runs the editor's unload (the record lock of the person shown is released) and destroys it.
    static void Unload();

    // The folder of the editor's temporary image files. Setting it does nothing else.
    static void setPhotoPath(const QString& path);
    static QString PhotoPath();

    // The editor's Parent: the window that receives Callback answers and SetAppBusy relays.
    void setParentForm(PersonEditorParent* parent) { parent_ = parent; }
    PersonEditorParent* ParentForm() const { return parent_; }

    // Moves the tab strip (and with it the tab containers and the footer) into the given window.
    void ReassignParentWindow(QWidget* container);
    // Sizes the tab containers and the footer to the tab strip.
    void InitTabContainers();

    // Visible exactly while a person is shown; the embedding window reads its height and places it.
    QPointer<QTabWidget> tabsPerson;

    // Hides the tab strip and releases the lock of the person shown; unsaved changes are dropped.
    void HidePerson();
    // Loads the person: False when the operator may not view persons (message 1357) or the person is
    // locked elsewhere; the person stays locked until hidden.
    bool LoadPerson(int32_t HostUserId, bool MadeFromTemplate);
    // An empty person for the group and folder; not offered by the panel yet.
    void AddNewPerson(int32_t PersonGroupId, int32_t PersonFolderId);
    // True while the editor holds unsaved changes.
    bool HasRecordChanged() const;
    // Commits open cell editors; False when one refused its value.
    bool LeaveAllCellEdits();
    // The first and last name are required (host message 1359 when one is missing).
    bool VerifyRequiredPersonData();
    // Stores the person shown; True when stored. Unloading False answers the parent "APPLY".
    bool SavePerson(bool Unloading);
    // Drops the unsaved changes: the person is shown again as stored.
    void cmdUndo_Click();
    // "Credential" answers go on to the parent unchanged; others are dropped.
    void Callback(const QString& Component, int32_t Id, const QString& Operation, const QString& Data);
    // Passes the busy state on to the parent, errors ignored.
    void SetAppBusy(bool busy);
    void setAutoShowScannerForm(bool show) { autoShowScanner_ = show; }
    void EnterDesignMode();
    void ExitDesignMode();

    // A record on the panel, as the editor would show it after loading a person.
    struct ShownRecord {
        int32_t HostUserId = 0;
        QString FirstName;
        QString LastName;
        bool Changed = false;     // unsaved changes
        bool Storable = true;     // False: storing it fails (the record is gone, the database refuses)
    };
    void ShowRecord(const ShownRecord& record);
    // The record shown, HostUserId 0 when none.
    const ShownRecord& Record() const { return record_; }
    bool DesignMode() const { return designMode_; }

private:
    frmPerson();
    ~frmPerson() override;
    void Form_Unload();

    PersonEditorParent* parent_ = nullptr;
    ShownRecord record_;
    int32_t lockedPersonId_ = 0;   // the person this panel holds the record lock of
    bool autoShowScanner_ = false;
    bool designMode_ = false;
};
