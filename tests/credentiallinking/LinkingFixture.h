#pragma once
// Credentials linked to credential templates over the small site of the functions tests: templates and
// credentials with stored settings and functions, the editor's link controls and the sync that a
// template's save runs.
#include "credentialfunctions/CredentialFunctionsFixture.h"

#include "typelib/DetailLogger.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace credentiallinking_test {

using credentialfunctions_test::Entry;
using credentialfunctions_test::Sent;

const QString DEL = QStringLiteral("DELETE_CREDENTIAL");

class LinkingTest : public credentialfunctions_test::CredentialFunctionsTest {
protected:
    void SetUp() override
    {
        CredentialFunctionsTest::SetUp();
        if (HasFatalFailure()) return;
        exec(QStringLiteral("insert into Users (HostUserId, FirstName, LastName) values (5, 'Ann', 'Lee')"));
    }
    void set(int32_t id, const QString& column, const QVariant& value)
    {
        exec(QStringLiteral("update UserCredentials set %1 = ? where CredentialId = ?").arg(column), {value, id});
    }
    QVariant column(int32_t id, const QString& name)
    {
        return scalar(QStringLiteral("select %1 from UserCredentials where CredentialId = ?").arg(name), {id});
    }
    int32_t linkedTo(int32_t templateId, const QString& description = QStringLiteral("Card"))
    {
        const int32_t id = credential(true, description);
        set(id, QStringLiteral("IsLinked"), 1);
        set(id, QStringLiteral("LinkedTemplateId"), templateId);
        set(id, QStringLiteral("TemplateID"), templateId);
        return id;
    }
    int downloadRequests()
    {
        int n = 0;
        for (const auto& r : host->requests())
            if (r.request == QLatin1String("DownloadMarkedCredentials")) ++n;
        return n;
    }
    // The command sets of one batch, by its position among the host's batches.
    QVector<Sent> sentIn(int batch)
    {
        QVector<Sent> out;
        const auto all = host->batches();
        for (const auto& c : all[batch].commands) out.append({c.controllerId, c.command, c.credentialId});
        return out;
    }
    // How many credentials the last download request found marked (the host clears the marks with it).
    int lastDownloadMarked()
    {
        int marked = -1;
        for (const auto& r : host->requests())
            if (r.request == QLatin1String("DownloadMarkedCredentials")) marked = r.argument;
        return marked;
    }
    // The sync of the template's linked credentials, run from the template's open editor.
    void sync(int32_t templateId)
    {
        editTemplate(templateId);
        typelib::DetailLogger logger;
        logger.setObjectType(QStringLiteral("Credential"));
        logger.setObjectID(templateId);
        editor()->SyncLinkedCredentials(templateId, logger);
    }
    // Function number and controller rows (controller, zone) of each stored function of the credential.
    QVector<QVector<int>> functionsOf(int32_t id)
    {
        QVector<QVector<int>> out;
        for (const auto& row : functionRows(id)) {
            QVector<int> f{row.function, row.hostZone};
            for (const auto& p : panelRows(row.id)) f << p[0] << p[1];
            out << f;
        }
        return out;
    }
};

} // namespace credentiallinking_test
