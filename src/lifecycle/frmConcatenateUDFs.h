#pragma once
// The card data of a credential made from the holder's numeric user-defined fields: which fields, in
// which order. One shared window that lives, mostly hidden, as long as the credential editor: the editor
// loads the mapping when it loads, shows the window from its "UDF..." button and saves the mapping after
// its own save. The mapping that counts is the hidden list lstCache; the operator works on lstDisplay,
// a copy made each time the window is shown, which OK makes the mapping that counts.
#include "lifecycle/CredentialEditorLink.h"

#include <QDialog>
#include <QPointer>
#include <array>
#include <cstdint>

class QLabel;
class QListWidget;
class QPushButton;
namespace core { class ScreenCustomization; }

class frmConcatenateUDFs : public QDialog {
    Q_OBJECT
public:
    static frmConcatenateUDFs& instance();   // loads the window (hidden) on first use
    static bool isLoaded();
    static void Unload();

    // Loads the credential's mapping into both lists and answers the editor with "LOADMAPPING". A load
    // that fails is reported and answers nothing; the stored mapping is then kept by SaveMapping until the
    // operator has accepted a mapping with OK.
    void LoadMapping(int32_t CredentialId);
    // Replaces the stored mapping of the credential with the ticked entries of lstCache, in one transaction.
    void SaveMapping(int32_t CredentialId);
    // Shows the window modally over the editor, starting from the mapping that counts.
    void ShowForm();
    void setParentForm(CredentialEditorCallbacks* editor);
    CredentialEditorCallbacks* ParentForm() const { return m_Parent.get(); }

    // Controls, by their names. Label1: 0 the instruction, 1 the note's text, 2 "Note:".
    std::array<QLabel*, 3> Label1{};
    QListWidget* lstDisplay = nullptr;
    QListWidget* lstCache = nullptr;                 // hidden
    std::array<QPushButton*, 2> Command1{};          // 0 "Move &Up", 1 "Move &Down"
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* Command2 = nullptr;                 // "&Help"
    core::ScreenCustomization* Customization = nullptr;

    void Command1_Click(int16_t Index);
    void OKButton_Click();
    void CancelButton_Click();
    void Command2_Click();
    void MoveUp();
    void MoveDown();

    // The credential whose mapping was loaded last.
    int32_t CredentialId() const { return m_CredentialId; }

protected:
    void reject() override;   // Escape and the close box, also in design mode
    void showEvent(QShowEvent* event) override;

private:
    frmConcatenateUDFs();
    void Form_Load();
    void Form_Unload();
    bool LoadData();
    bool CopyList(QListWidget& source, QListWidget& target);
    // The number of ticked entries of lstCache and their field numbers in list order joined by ",".
    bool SummarizeMapping(int16_t& count, QString& summary);
    void answerEditor(const QString& reason);
    void swapWithNeighbour(int offset);

    lifecycle::CredentialEditorLink m_Parent;
    int32_t m_CredentialId = 0;
    // The mapping that counts is incomplete (its load failed) and the operator has not replaced it yet.
    bool m_CacheIncomplete = false;
    static inline QPointer<frmConcatenateUDFs> s_instance;
};
