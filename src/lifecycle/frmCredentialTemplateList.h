#pragma once
// The credential template picker, and the link list of the credential editor, which offers the same
// templates.
//
// The picker: the templates the operator is granted, with their type, function and
// description, a bold row for a default template and a picture for a template with linked credentials.
// Modeless, one shared window; it answers its Parent with ("CredentialTemplateList", id, "OK", "") or
// ("CredentialTemplateList", 0, "CANCEL", "") and unloads itself; the close box gives no answer.
#include <QDialog>
#include <QPointer>
#include <cstdint>

class QComboBox;
class QPushButton;
namespace controls { class ColumnHeader; class ImageList; class ListView; }
namespace core { class ScreenCustomization; }
namespace hostapi { class Parent; }

class frmCredentialTemplateList : public QDialog {
    Q_OBJECT
public:
    static frmCredentialTemplateList& instance();
    static bool isLoaded();
    static void Unload();

    // The window that owns the picker and receives its answer; set before the picker is shown.
    void setParent(hostapi::Parent* Parent);
    using QDialog::setParent;
    // Loads the list afresh and shows the picker modeless.
    void ShowModeless();

    // Images 73 and 74 of the strip: a template without and with linked credentials.
    static constexpr int kTemplateImage = 73;
    static constexpr int kLinkedTemplateImage = 74;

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
    frmCredentialTemplateList();
    void Form_Load();
    void Form_Unload();
    void InitList();
    void LoadList();

    hostapi::Parent* m_Parent = nullptr;
    QPointer<QWidget> m_PreviousOwner;
    bool m_Answered = false;
    static inline QPointer<frmCredentialTemplateList> s_instance;
};

namespace mPublic {

// Empties the combo, then lists by description every credential template the operator may use and the
// credential's current template (even when no longer granted), each with its CredentialId as item data.
// The built-in template 1 is never offered. Nothing is selected.
void LoadLinkedTemplateCombo(QComboBox& Combo, int32_t CurrentTemplateId);

} // namespace mPublic
