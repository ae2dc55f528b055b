#pragma once
// The tree's editing on a fresh database with the small demo site: the component connected, the main
// tree loaded from the database, persons of the test's own with known memberships and scripted name
// prompts.
//
// The demo tree: PG2 Employees (PF1 Engineering (PF2 Software, PF3 Hardware (PF4 Test Lab)),
// PF5 Finance (PF6 Payroll), PF7 Sales), PG3 Contractors (PF8 Cleaning, PF9 Maintenance (PF10 Electrical)),
// PG4 Visitors (PF11 Day Passes), PG5 Security Staff (PF12 Night Shift), PG6 Management.
#include "coreservices/CoreServicesFixture.h"
#include "support/ComponentHelpers.h"

#include "core/AppState.h"
#include "core/Preferences.h"
#include "core/Prompts.h"
#include "core/Reports.h"
#include "folders/FolderEditing.h"
#include "folders/mPersonFolderSupport.h"
#include "platform/controls/ImageList.h"
#include "platform/controls/TreeView.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

#include <ostream>

namespace pfs = mPersonFolderSupport;

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

class FolderEditingFixture : public CoreServicesFixture {
protected:
    void SetUp() override
    {
        CoreServicesFixture::SetUp();
        if (HasFatalFailure()) return;
        tree = std::make_unique<controls::TreeView>();
        images = std::make_unique<controls::ImageList>();
        pfs::InitPersonFolderPane(*tree, *images);
        pfs::LoadPersonFolderPane(*tree);
        // The name prompt answers the queued names in turn, then Cancel.
        boxes.onModal = [this](QDialog* dialog) {
            if (auto* prompt = qobject_cast<dlgPrompt*>(dialog)) {
                prompts << prompt->Label1->text();
                prompt->Text1->setText(names.isEmpty() ? QString() : names.takeFirst());
                return 1;
            }
            return onOtherModal ? onOtherModal(dialog) : 0;
        };
    }
    void TearDown() override
    {
        pfs::SetReselectNode({});
        tree.reset();
        images.reset();
        CoreServicesFixture::TearDown();
    }

    controls::Node node(const QString& key) const { return tree->Nodes().Find(key); }
    void select(const QString& key) { tree->setSelectedItem(node(key)); }

    QStringList childKeys(const QString& key) const
    {
        QStringList keys;
        for (controls::Node child = node(key).Child(); child; child = child.Next()) keys << child.Key();
        return keys;
    }

    // The rows a query gives, each row's columns joined by "|", in the query's order.
    QStringList rows(const QString& sql, const QVariantList& params = {})
    {
        QStringList out;
        for (auto rs = hostDb().Execute(sql, params); !rs.EOF_(); rs.MoveNext()) {
            QStringList cols;
            for (int i = 0; i < rs.FieldCount(); ++i) cols << rs.Fields(i).toString();
            out << cols.join(QLatin1Char('|'));
        }
        return out;
    }

    // A person of the test's own in the groups and folders given by key ("PG2", "PF1"), and in group 1.
    int32_t addPerson(const QString& last, const QStringList& memberships)
    {
        const int32_t id = nextPersonId++;
        exec(QStringLiteral("insert into Users (HostUserId, LastName, FirstName, IsPersonTemplate) values (?, ?, 'Test', 0)"),
             {id, last});
        exec(QStringLiteral("insert into PersonGroupsToPersons (PersonGroupID, HostUserID) values (1, ?)"), {id});
        for (const QString& key : memberships) {
            const int32_t nodeId = key.mid(2).toInt();
            if (key.startsWith(QStringLiteral("PG")))
                exec(QStringLiteral("insert into PersonGroupsToPersons (PersonGroupID, HostUserID) values (?, ?)"), {nodeId, id});
            else
                exec(QStringLiteral("insert into PersonFoldersToPersons (PersonFolderID, HostUserID) values (?, ?)"), {nodeId, id});
        }
        return id;
    }
    // A person's memberships as node keys, sorted, group 1 left out.
    QStringList membershipsOf(int32_t id)
    {
        QStringList keys;
        for (const QString& g : rows(QStringLiteral("select PersonGroupID from PersonGroupsToPersons where HostUserID = ?"
                                                    " and PersonGroupID <> 1"),
                                     {id}))
            keys << QStringLiteral("PG") + g;
        for (const QString& f : rows(QStringLiteral("select PersonFolderID from PersonFoldersToPersons where HostUserID = ?"), {id}))
            keys << QStringLiteral("PF") + f;
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    // The events the host logged with these codes: "code|action|type|id|name".
    QStringList events(std::initializer_list<int32_t> codes)
    {
        QStringList out;
        for (const auto& e : host->auditEvents())
            if (std::find(codes.begin(), codes.end(), e.eventCode) != codes.end())
                out << QStringLiteral("%1|%2|%3|%4|%5")
                           .arg(e.eventCode)
                           .arg(e.action, e.objectType)
                           .arg(e.objectId)
                           .arg(e.objectName);
        return out;
    }
    // The tree change messages the host holds: "component|code|data|sender".
    QStringList syncMessages()
    {
        QStringList out;
        for (const auto& m : host->syncData())
            out << QStringLiteral("%1|%2|%3|%4").arg(m.component).arg(m.action).arg(m.data, m.sender);
        return out;
    }

    // The last entry; empty when there is none.
    static QString lastOf(const QStringList& list) { return list.isEmpty() ? QString() : list.last(); }

    QString text(int32_t message) { return mPublic::GetResourceString(message); }

    std::unique_ptr<controls::TreeView> tree;
    std::unique_ptr<controls::ImageList> images;
    QStringList names;     // the answers of the name prompt, in turn
    QStringList prompts;   // the prompt texts shown
    std::function<int(QDialog*)> onOtherModal;
    int32_t nextPersonId = 9001;
};
