#pragma once
// Credential templates, the picker, the linked template confirmation and batch enrolment on a fresh
// database without demo data: operator 1 is granted everything, and each test arranges its templates,
// credentials and people on the host's connection.
#include "credentialops/CredentialOpsFixture.h"

#include "core/AppState.h"
#include "host/Operators.h"
#include "host/StandInHost.h"

#include <QStringList>

class TemplatesFixture : public CredentialOpsFixture {
protected:
    void SetUp() override
    {
        CredentialOpsFixture::SetUp();
        if (HasFatalFailure()) return;
        host::operators::addOperator(hostDb(), 1, QStringLiteral("Administrator"), true, 1);
        host::operators::grantEverything(hostDb(), 1);
        // As the start-up hands them over.
        auto support = core::CredentialSupportObject();
        support->setDBConnection(core::g_DBConnection);
        support->setNTConnection(core::g_NTConnection);
    }

    struct Template {
        const char* description;
        int idf = 2;
        bool isDefault = false;
        bool linkNew = false;
    };
    int32_t addTemplate(const Template& t)
    {
        return hostDb()
            .ExecuteScalar(QStringLiteral("insert into UserCredentials (HostUserId, IsTemplate, IDF, HostDescription,"
                                          " IsDefaultTemplate, LinkNew, HostIsActivated) values (0, 1, ?, ?, ?, ?, 1)"
                                          " returning CredentialId"),
                           {t.idf, QString::fromUtf8(t.description), t.isDefault ? 1 : 0, t.linkNew ? 1 : 0})
            .toInt();
    }
    // A credential of an owner, made from a template and linked to it or not.
    int32_t addCredentialOf(int32_t owner, int32_t templateId, bool linked, const char* description = "Card")
    {
        return hostDb()
            .ExecuteScalar(QStringLiteral("insert into UserCredentials (HostUserId, IsTemplate, IDF, HostDescription, TemplateID,"
                                          " IsLinked, LinkedTemplateId) values (?, 0, 2, ?, ?, ?, ?) returning CredentialId"),
                           {owner, QString::fromUtf8(description), templateId, linked ? 1 : 0, linked ? templateId : 0})
            .toInt();
    }
    int32_t addPerson(const char* first, const char* last)
    {
        return hostDb()
            .ExecuteScalar(QStringLiteral("insert into Users (FirstName, LastName, MiddleName, Title, Suffix, PhotoID, SignatureId,"
                                          " IsPersonTemplate, TemplateName) values (?, ?, '', '', '', 1, 2, 0, '')"
                                          " returning HostUserId"),
                           {QString::fromUtf8(first), QString::fromUtf8(last)})
            .toInt();
    }
    void grantTemplates(const QVector<int32_t>& ids) { host::operators::setAllowedObjects(hostDb(), 1, 4, ids); }

    int refreshCount()
    {
        int n = 0;
        for (const auto& r : host->requests())
            if (r.request == QStringLiteral("RefreshSchedule")) ++n;
        return n;
    }
    int eventCount(int32_t code)
    {
        int n = 0;
        for (const auto& e : host->auditEvents())
            if (e.eventCode == code) ++n;
        return n;
    }
    // The credentials made (not templates), as "card data/code" in id order.
    QStringList madeCredentials()
    {
        QStringList out;
        auto rs = hostDb().Execute(QStringLiteral("select HostCardData, VorkaCode from UserCredentials where IsTemplate = 0"
                                                  " and HostUserId = -1 order by CredentialId"));
        for (; !rs.EOF_(); rs.MoveNext()) out << rs.Fields(0).toString() + QLatin1Char('/') + rs.Fields(1).toString();
        return out;
    }
};
