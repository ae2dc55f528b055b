/*
 * Prepares what the menu and assignment tests share: an operator with every right, the person 500,
 * a credential list with its columns, and a parent that records answers. A test creates
 * credentials with unassigned, shows and selects them through listFor, and afterwards reads
 * owners, listed ids and audit events. The list is filled by the program's own loading function,
 * so its rows and tags are those the menu code meets.
 */
#pragma once
// The credential menu and the assignment of credentials: unassigned credentials listed as a credential
// list shows them, an operator with every right, and one person to assign them to.
#include "credentialops/CredentialOpsFixture.h"

#include "typelib/Credential.h"

#include "host/Operators.h"
#include "mainview/CredentialList.h"
#include "platform/controls/ListView.h"

#include <QAction>
#include <QMenu>
#include <memory>

// The window the menu belongs to: it records the answers.
class MenuParent : public typelib::CredentialParent {
public:
    MenuParent() : window_(std::make_unique<QWidget>()) {}
    // Joins component, id and operation with blanks, as in "CredentialTemplate 7 CANCEL". The
    // fourth argument is not recorded.
    void Callback(const QString& component, int32_t id, const QString& operation, const QString&) override
    {
        answers.append(component + QLatin1Char(' ') + QString::number(id) + QLatin1Char(' ') + operation);
    }
    void SetAppBusy(bool) override {}
    // The window stays owned by this object, so the pointer is good only as long as the parent
    // lives.
    QWidget* hwnd() override { return window_.get(); }
    QStringList answers;

private:
    std::unique_ptr<QWidget> window_;
};

class CredentialMenuFixture : public CredentialOpsFixture {
protected:
    static constexpr int32_t kPerson = 500;

    void SetUp() override
    {
        CredentialOpsFixture::SetUp();
        // Without a working base fixture there is no database for the statements below.
        if (HasFatalFailure()) return;
        // The operator must exist before the rights are granted to the same id, 1.
        host::operators::addOperator(hostDb(), 1, QStringLiteral("Administrator"), true, 1);
        host::operators::grantEverything(hostDb(), 1);
        exec(QStringLiteral("insert into Users (HostUserId, LastName, FirstName, IsPersonTemplate) values (?, 'Doe', 'Jane', 0)"),
             {kPerson});
        list = std::make_unique<controls::ListView>();
        // The columns of the main window's credential list.
        for (const char* key : {"IDF", "ID", "Function", "Description", "Status", "Comment", "ExpiresOn", "LastAccess",
                                "LastDoor", "Tag", "Alert", "ReferenceNum"})
            list->ColumnHeaders().Add(0, QString::fromLatin1(key), QString::fromLatin1(key));
    }
    void TearDown() override
    {
        // The list goes before the base fixture, in the reverse of the order in which they were
        // set up.
        list.reset();
        CredentialOpsFixture::TearDown();
    }

    // Adds the row first and then sets its owner to -1, the value that stands for nobody.
    int32_t unassigned(const char* description = "Visitor card")
    {
        CredentialRow row;
        row.description = description;
        const int32_t id = addCredential(row);
        exec(QStringLiteral("update UserCredentials set HostUserId = -1 where CredentialId = ?"), {id});
        return id;
    }
    // A missing row reads as 0, which differs from the -1 of an unassigned credential.
    int32_t ownerOf(int32_t credentialId)
    {
        return scalar(QStringLiteral("select HostUserId from UserCredentials where CredentialId = ?"), {credentialId}).toInt();
    }
    // The owner's credentials listed, the given ones selected.
    void listFor(int32_t owner, std::initializer_list<int32_t> selected)
    {
        list->setMultiSelect(true);
        mPublic::LoadCredentialsForUser(*list, owner, false, true);
        // List items count from 1. Loading may leave a row selected, so the selection is cleared
        // before the wanted rows are set.
        for (int i = 1; i <= list->ListItems().Count(); ++i) list->ListItems().Item(i).setSelected(false);
        // Rows are found by tag, which holds the credential's id, so the ids passed in must belong
        // to the owner listed.
        for (int32_t id : selected) list->ListItems().FindByTag(id).setSelected(true);
    }
    QList<int32_t> listedIds()
    {
        QList<int32_t> ids;
        for (int i = 1; i <= list->ListItems().Count(); ++i) ids.append(list->ListItems().Item(i).Tag().toInt());
        return ids;
    }
    int eventsWith(int32_t code)
    {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise. The count covers the whole log, so
        // tests compare it before and after.
        for (const auto& e : host->auditEvents()) n += e.eventCode == code;
        return n;
    }

    std::unique_ptr<controls::ListView> list;
    MenuParent menuParent;
};
