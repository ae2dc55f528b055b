#pragma once
// "Assign Credential to Person:": unassigned credentials (never templates) found by card stamp, VORKA
// code or PIN, or all of them, and the selected one given to the person the dialog was opened for. One
// shared modeless dialog without an owner; the person editor's "Assign Credential" opens it.
#include "credentialops/CredentialSearchDialog.h"

#include <QPointer>

namespace credentialops {

class frmFindAndAssignCard : public CredentialSearchDialog {
public:
    static inline const QString CardNumber = QStringLiteral("CARDNO"), Vorka = QStringLiteral("VORKA"),
                                Pin = QStringLiteral("PIN"), All = QStringLiteral("ALL");
    enum Option { optCardNumber = 0, optVorka = 1, optPin = 2, optAll = 3 };

    // The entry: the person becomes the target; with no unassigned credential message 222 and the
    // dialog is unloaded, otherwise it is shown (captioned with the names when one is given).
    static void AssignPersonToCredential(int32_t HostUserId, const QString& FirstName, const QString& LastName);
    static frmFindAndAssignCard* loaded();
    static void Unload();

    void Callback(const QString& Component, int32_t Id, const QString& Operation, const QString& Data) override;

    QPushButton* cmdAssign = nullptr;

    void CmdOK_Click();
    void cmdAssign_Click();
    void lvwCredentials_DblClick();
    void CmdHelp_Click();
    int32_t FindCredential(const QString& Kind, const QString& Value);
    // The condition of one search (Kind one of the keywords above).
    static Condition SearchCondition(const QString& Kind, const QString& Value);
    int32_t GetUnassignedCredentialCount();
    // Gives the credential to the person (through the shared assignment); answers whether it did.
    bool AssignCredential(int32_t PersonId, int32_t CredentialId);
    int32_t targetPerson() const { return m_TargetPerson; }

protected:
    void Form_Resize() override;
    void unloadThis() override;

private:
    frmFindAndAssignCard();
    void Form_Load();
    void Form_Unload();
    void EditCredential(int32_t CredentialId, int32_t HostUserId, const QString& LastName, const QString& FirstName);

    int32_t m_TargetPerson = 0;
    static inline QPointer<frmFindAndAssignCard> s_instance;
};

} // namespace credentialops
