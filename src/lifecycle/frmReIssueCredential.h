#pragma once
// The reissue dialog: shows or edits one entry of a credential's issue list (number, date, reason,
// comment). It has no procedures of its own: the credential editor sets the public variables, shows it
// modally owned by itself, reads the variables back and unloads it.
#include <QDialog>
#include <QPointer>
#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace core { class ScreenCustomization; }

class frmReIssueCredential : public QDialog {
    Q_OBJECT
public:
    static frmReIssueCredential& instance();
    static bool isLoaded();
    static void Unload();

    // Shows the entry the variables hold, modally, owned by `owner`.
    void ShowModal(QWidget* owner);

    QString m_Date;            // shown in lblDate, given back unchanged
    QString m_Action;          // "OK" or "CANCEL" once the dialog has closed
    bool m_Readonly = false;   // view only: reason and comment cannot be changed
    int16_t m_IssueNumber = 0;
    QString m_Reason;
    QString m_Comment;         // at most MaxCommentLength characters

    static constexpr int MaxCommentLength = 1023;

    QLabel* lblDateCaption = nullptr;
    QLabel* lblDate = nullptr;
    QLabel* lblIssueNumber = nullptr;
    QLineEdit* txtIssueNumber = nullptr;
    QLabel* lblReason = nullptr;
    QComboBox* cmbReason = nullptr;
    QLineEdit* cmbReasonReadOnly = nullptr;
    QLabel* lblComment = nullptr;
    QPlainTextEdit* txtComment = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    core::ScreenCustomization* Customization = nullptr;   // Localizer, MhStretch1, DesignMode

    void OKButton_Click();
    void CancelButton_Click();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    frmReIssueCredential();
    void Form_Load();
    void Form_Unload();
    void LoadReasons();
    void ShowEntry();
    void txtComment_Change();
    static inline QPointer<frmReIssueCredential> s_instance;
};
