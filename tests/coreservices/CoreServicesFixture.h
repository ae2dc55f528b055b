#pragma once
// The component's shared procedures on a fresh database with the stand-in host, the shared connection
// live under the application role, this computer playing the host's workstation "WS-ONE", and a trace
// file of the test's own.
#include "support/HostFixture.h"

#include "core/AppState.h"
#include "core/Preferences.h"
#include "core/Reports.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <map>

class CoreServicesFixture : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        if (HasFatalFailure()) return;
        connectComponent();
        core::SetLocalComputerName(host->ComputerName());
        ASSERT_TRUE(traceDir.isValid());
        core::SetTraceFolder(traceDir.path());
        core::ResetTraceForTests();
    }
    void TearDown() override
    {
        core::SetLocalComputerName({});
        core::SetTraceFolder({});
        core::ResetTraceForTests();
        HostFixture::TearDown();
    }

    QString traceText() const
    {
        QFile file(core::TraceFilePath());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll());
    }

    // The texts of the operator boxes shown so far.
    QStringList boxTexts() const { return boxes.texts(); }

    // Runs a statement on the host's own connection (arranging rows the test needs).
    void exec(const QString& sql, const QVariantList& params = {}) { hostDb().Execute(sql, params); }
    QVariant scalar(const QString& sql, const QVariantList& params = {})
    {
        auto rs = hostDb().Execute(sql, params);
        return rs.EOF_() ? QVariant() : rs.Fields(0);
    }
    // A UserCredentials row with the columns given (the others at their defaults); answers its id.
    int32_t addRow(const std::map<QString, QVariant>& columns)
    {
        QStringList names;
        QStringList marks;
        QVariantList values;
        for (const auto& [name, value] : columns) {
            names << name;
            marks << QStringLiteral("?");
            values << value;
        }
        if (names.isEmpty()) {
            names << QStringLiteral("HostDescription");
            marks << QStringLiteral("?");
            values << QStringLiteral("Card");
        }
        return hostDb()
            .ExecuteScalar(QStringLiteral("insert into UserCredentials (%1) values (%2) returning CredentialId")
                               .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                           values)
            .toInt();
    }

    QTemporaryDir traceDir;
};
