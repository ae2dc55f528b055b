#pragma once
// The person template window: a name box above a person editor panel of its own in template mode.
// Opened only through the public class PersonTemplate; modeless, owned by the host's window. Every
// outcome reaches the host as ("PersonTemplate", id, "CLOSE", ""), the id -99 for a template never saved.
// One shared instance.
#include "person/frmPerson.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class QLabel;
namespace controls { class Control; class TextBox; }
namespace core { class ScreenCustomization; }
namespace hostapi { class Parent; using ParentPtr = std::shared_ptr<Parent>; }

class frmPersonTemplate : public QDialog, public PersonEditorParent {
    Q_OBJECT
public:
    // Made and loaded (with the photo folder and Parent set before) on first use.
    static frmPersonTemplate& instance();
    static bool isLoaded();
    // Unloads without telling the host (Shutdown, unloading by code).
    static void Unload();

    // Set before AddNewPersonTemplate or EditPersonTemplate. The photo folder reaches the panel only
    // when the window loads.
    static void setPendingParent(hostapi::ParentPtr Parent);
    static void setPhotoPath(const QString& path);

    // A blank template; True when the window is shown. While the window shows a template with unsaved
    // changes, message 179 is asked first: Yes saves it, No drops it; Cancel, or a save that fails,
    // keeps the window as it is and answers False.
    bool AddNewPersonTemplate(int32_t PersonGroupId, int32_t PersonFolderId);
    enum class EditOutcome { Shown, Closed, Refused };
    // A stored template: Shown, Closed (the panel could not show it and the window closed itself), or
    // Refused (the unsaved-changes question kept the window as it was).
    EditOutcome EditPersonTemplate(int32_t PersonTemplateId, bool ReadOnly, const QString& TemplateName);

    // The panel's answers; "PersonTemplate" ones go to the host as "CLOSE"; "CANCEL" and "CLOSE" close.
    void Callback(const QString& Component, int32_t Id, const QString& Operation, const QString& Data) override;
    QString Callback_GetTemplateName() override;
    void Callback_SetTemplateName(const QString& name) override;
    bool HasTemplateChanged();
    bool VerifyRequiredPersonTemplateData();
    void UndoTemplateChanges();
    bool SavePersonTemplate(bool Unloading);

    frmPerson& panel() { return *m_PersonPanel; }
    QLabel* Label1 = nullptr;
    controls::TextBox* txtTemplateName = nullptr;
    controls::Control* picContainer = nullptr;
    core::ScreenCustomization* Customization = nullptr;

    void txtTemplateName_KeyPress(int& KeyAscii);
    void txtTemplateName_Change();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    frmPersonTemplate();
    void Form_Load();
    void Form_Unload();
    // The unsaved-changes question before another template is shown: True to go on.
    bool MayReplaceShownTemplate();
    void showOwned();

    hostapi::ParentPtr m_Parent;
    std::unique_ptr<frmPerson> m_PersonPanel;
    QPointer<QWidget> m_PreviousOwner;
    bool m_ClosedMeanwhile = false;
    static inline QPointer<frmPersonTemplate> s_instance;
};
