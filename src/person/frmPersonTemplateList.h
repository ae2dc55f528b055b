#pragma once
// "Select Person Template": the picker from which the main window makes a person. It lists the person
// templates the operator may use, by id, and answers its parent window with ("PersonTemplateList", id,
// "OK", "") or ("PersonTemplateList", 0, "CANCEL", ""); the close box answers nothing. Modeless, one
// shared instance; it makes nothing itself.
#include <QDialog>
#include <QPointer>
#include <cstdint>

class QPushButton;
class PersonEditorParent;
namespace controls { class ColumnHeader; class ImageList; class ListView; }
namespace core { class ScreenCustomization; }

class frmPersonTemplateList : public QDialog {
    Q_OBJECT
public:
    static frmPersonTemplateList& instance();
    static bool isLoaded();
    static void Unload();

    // The window that owns the picker and receives its answer (it answers through its Callback).
    void setParentWindow(QWidget* Parent);
    // The group or folder the person is added to; kept, not used by the picker.
    void setPersonGroupID(int32_t id) { m_PersonGroupID = id; }
    int32_t PersonGroupID() const { return m_PersonGroupID; }
    // The first showing loads the picker and fills its list; a second one while open only brings it up.
    void ShowModeless();
    // The main window's "add person from template": the picker over that window.
    static void ShowFor(QWidget* parentWindow);

    controls::ListView* ListView1 = nullptr;
    controls::ImageList* ImageList1 = nullptr;
    QPushButton* cmdHelp = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    core::ScreenCustomization* Customization = nullptr;

    void OKButton_Click();
    void CancelButton_Click();
    void cmdHelp_Click();
    void ListView1_DblClick();
    void ListView1_ColumnClick(const controls::ColumnHeader& ColumnHeader);

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    frmPersonTemplateList();
    void Form_Load();
    void Form_Unload();
    void LoadList();
    void answer(int32_t id, const QString& operation);

    QPointer<QWidget> m_Parent;
    QPointer<QWidget> m_PreviousOwner;
    int32_t m_PersonGroupID = 0;
    bool m_Loaded = false;
    static inline QPointer<frmPersonTemplateList> s_instance;
};
