#pragma once
// "Multiple Person Edit": the window of a group edit. It embeds a person editor panel of its own in group
// edit, is modeless and owned by the main window, and answers the main window once, with
// ("GroupEdit", 0, "CLOSE" or "CANCEL", ""), when it closes. One shared instance.
#include "person/frmPerson.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <memory>

namespace controls { class Control; }
namespace core { class ScreenCustomization; }

class frmGroupEdit : public QDialog, public PersonEditorParent {
    Q_OBJECT
public:
    // Made and loaded on first use; Unload destroys it (later, when it is on the stack).
    static frmGroupEdit& instance();
    static bool isLoaded();
    static void Unload();

    // The main window: receives the window's answer and owns it.
    void setParent(PersonEditorParent* Parent) { m_Parent = Parent; }
    using QDialog::setParent;
    // The photo folder for the panel; set before the first use loads the window.
    static void setPhotoPath(const QString& path);

    // Checks the right to save persons (message 563, and the window goes), starts group edit on the panel
    // and shows the window. While the window is open a second start brings it to the front and leaves
    // it with the group, the values and the marks it has.
    void GroupEdit(const QStringList& ColPersonIDs);

    // The panel's answers: "GroupEdit" ones (any letter case) go on to the main window and close the
    // window; the others are dropped.
    void Callback(const QString& Component, int32_t Id, const QString& Operation, const QString& Data) override;

    frmPerson& panel() { return *m_PersonPanel; }
    controls::Control* picContainer = nullptr;
    core::ScreenCustomization* Customization = nullptr;

    void Form_Resize();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    frmGroupEdit();
    void Form_Load();
    void Form_Unload();

    PersonEditorParent* m_Parent = nullptr;
    std::unique_ptr<frmPerson> m_PersonPanel;
    static inline QPointer<frmGroupEdit> s_instance;
};
