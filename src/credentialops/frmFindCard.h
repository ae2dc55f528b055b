#pragma once
// The "Find Credential" dialog: credentials (never templates) by card stamp, VORKA code, PIN or id, one
// row each with its owner, or "<Access Denied>" for an owner outside the operator's person groups; the
// editor and the credential menu on the rows. One shared modeless dialog owned by the opening window.
#include "credentialops/CredentialSearchDialog.h"

#include <QPointer>

namespace credentialops {

class frmFindCard : public CredentialSearchDialog {
public:
    // The search keywords.
    static inline const QString CardNumber = QStringLiteral("CARDNO"), Vorka = QStringLiteral("VORKA"),
                                Pin = QStringLiteral("PIN"), Id = QStringLiteral("ID");
    enum Option { optCardNumber = 0, optVorka = 1, optPin = 2, optId = 3 };

    // Loads the dialog when needed, gives it the opening window and the operator, and shows it.
    static void ShowFind(CredentialEditorParent* Parent, int32_t OperatorId);
    static frmFindCard* loaded();
    static void Unload();

    void setParent(CredentialEditorParent* Parent) { m_Parent = Parent; }
    void setOperatorId(int32_t OperatorId) { m_OperatorId = OperatorId; }
    void Callback(const QString& Component, int32_t Id, const QString& Operation, const QString& Data) override;

    QLineEdit* txtCredentialID = nullptr;
    QPushButton* cmdEdit = nullptr;

    // Find: the list cleared, one search, Edit enabled on a hit, else message 187.
    void CmdOK_Click();
    void cmdEdit_Click();
    void lvwCredentials_DblClick();
    void lvwCredentials_MouseUp(int Button);
    void CmdHelp_Click();
    // One search; appends its rows and answers how many (the rows kept after an error are counted).
    int32_t FindCredential(const QString& Kind, const QString& Value);
    // The condition of one search (Kind one of the keywords above).
    static Condition SearchCondition(const QString& Kind, const QString& Value);

protected:
    QLineEdit* boxOf(int option) const override;
    void Form_Resize() override;
    void showEvent(QShowEvent* event) override;
    void unloadThis() override;

private:
    frmFindCard();
    void Form_Load();
    void Form_Unload();
    void editSelected();
    void EditCredential(int32_t CredentialId, int32_t HostUserId, const QString& LastName, const QString& FirstName);

    CredentialEditorParent* m_Parent = nullptr;
    int32_t m_OperatorId = 0;
    QWidget* m_PreviousOwner = nullptr;
    static inline QPointer<frmFindCard> s_instance;
};

} // namespace credentialops
