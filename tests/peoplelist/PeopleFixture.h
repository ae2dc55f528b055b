#pragma once
// The people and credential list tests: the component connected to a fresh database with the small demo
// site, plus persons, groups, folders and credentials of the test's own with known ids and values.
#include "support/HostFixture.h"

#include "hostapi/PersonQuery.h"
#include "platform/adodb/Adodb.h"

#include <QDateTime>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace controls {
class ListView;
class TreeView;
}

class PeopleFixture : public HostFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Rows of the test's own. Ids are handed out above the demo's.
    int32_t addGroup(const QString& name);
    int32_t addFolder(const QString& name, int32_t groupId, int32_t parentFolderId = 0);
    // A person in the given groups (and Everyone) and folders, with values for fields 1 to 14 (missing
    // ones empty).
    int32_t addPerson(const QString& last, const QString& first, const QString& middle = {},
                      const QVector<int32_t>& groups = {}, const QVector<int32_t>& folders = {},
                      const QStringList& udfValues = {});

    struct Credential {
        int32_t owner = -1;
        int idf = 2;
        QString description = QStringLiteral("Card");
        QVariant activated = 1;       // HostIsActivated; null allowed
        bool deactivated = false;
        QString comment{};
        bool expirationUsed = false;
        QVariant expirationDate{};
        bool tag = false, alert = false;
        QString stamp{};
        bool isTemplate = false;
    };
    int32_t addCredential(const Credential& c);
    void addFunction(int32_t credentialId, int function);
    void addAccessEvent(int32_t credentialId, const QDateTime& when, QVariant controllerId, QVariant doorIndex,
                        bool granted = true);

    // Lists laid out as the main window's lvwPeople (with the user-defined field columns) and
    // lvwCredentials.
    std::unique_ptr<controls::ListView> makePeopleList();
    std::unique_ptr<controls::ListView> makeCredentialList();
    // A tree with the nodes "ROOT", "SEARCH", "PG<g>" and "PF<f>" for the given ids.
    std::unique_ptr<controls::TreeView> makeTree(const QVector<int32_t>& groups, const QVector<int32_t>& folders);

    // The ids a statement lists, sorted.
    QVector<int32_t> idsOf(const hostapi::BoundSql& sql);
    // The Tags of a list's rows in list order.
    static QVector<int32_t> tagsOf(const controls::ListView& list);
    // The Tags of the person rows (above 0), sorted.
    static QVector<int32_t> personTagsOf(const controls::ListView& list);

    QString text(int32_t message, const QString& s1 = {});

    int32_t nextId_ = 5000;
};
