#pragma once
// Credentials whose card data or expiration come from their owner's fields, on a fresh database without
// demo data: one person with value rows, the credentials and their field mappings arranged by each test,
// the credential services connected to the component's connection and their clock fixed.
#include "coreservices/CoreServicesFixture.h"
#include "dependentcredentials/CredentialRows.h"

#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "host/StandInSupport.h"
#include "typelib/DetailLogger.h"

#include <QDateTime>
#include <initializer_list>
#include <memory>
#include <ostream>

// Texts print as text in the failures.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

// The change log of a save of the fixture's person, as its caller prepares it.
class PersonLogger : public typelib::DetailLogger {
public:
    explicit PersonLogger(int32_t person = 5)
    {
        setObjectType(QStringLiteral("Person"));
        setObjectID(person);
        setObjectName(QStringLiteral("Ann Miller"));
    }
};

class DependentCredentialsFixture : public CoreServicesFixture {
public:
    DependentCredentialsFixture() { options.demoData = false; }

    static constexpr int32_t kPerson = 5;
    static constexpr int16_t kDateField = 10;
    static constexpr int16_t kDecimal16 = 42;   // the card format of plain numbers of up to 16 digits
    static QDateTime clock() { return QDateTime(QDate(2025, 6, 1), QTime(12, 0)); }

protected:
    void SetUp() override
    {
        CoreServicesFixture::SetUp();
        if (HasFatalFailure()) return;
        auto support = core::CredentialSupportObject();
        support->setDBConnection(core::g_DBConnection);
        support->setNTConnection(core::g_NTConnection);
        host::SetSupportClockForTests([] { return clock(); });
        exec(QStringLiteral("update MiscProperties set Value = '1' where Name = 'EnableDetailedLogging'"));
        if (options.demoData) return;
        exec(QStringLiteral("update UserDefinedFieldSetup set Type = 7 where FieldNo = ?"), {kDateField});
        addPerson(kPerson);
    }
    void TearDown() override
    {
        host::SetSupportClockForTests({});
        CoreServicesFixture::TearDown();
    }

    void addPerson(int32_t id)
    {
        exec(QStringLiteral("insert into Users (HostUserId, LastName, FirstName, MiddleName, Title, Suffix, PhotoID,"
                            " SignatureId, IsPersonTemplate, TemplateName) values (?, 'Miller', 'Ann', '', '', '', 1, 2, 0, '')"),
             {id});
        for (int field = 1; field <= 14; ++field)
            exec(QStringLiteral("insert into UserDefinedFields (UserID, FieldNo, Value) values (?, ?, '')"), {id, field});
    }
    void setValue(int16_t field, const QString& value, int32_t person = kPerson)
    {
        exec(QStringLiteral("update UserDefinedFields set Value = ? where UserID = ? and FieldNo = ?"), {value, person, field});
    }

    struct Credential {
        int32_t owner = kPerson;
        QString cardData;
        int16_t cardType = kDecimal16;
        QString vorka;
        int16_t expirationUdf = 0;
        QVariant expiration = QVariant(QMetaType(QMetaType::QDateTime));
        bool expirationUsed = true;
        int16_t expirationFunction = 0;
        bool activated = true;
        bool isTemplate = false;
        std::initializer_list<int16_t> mapped = {};     // the fields of the card data, in order
        std::initializer_list<int32_t> controllers = {1, 2};
    };
    int32_t addCredential(const Credential& c)
    {
        const int32_t id =
            hostDb()
                .ExecuteScalar(QStringLiteral("insert into UserCredentials (HostUserId, IDF, HostCardType, HostCardData,"
                                              " VorkaCode, HostExpirationUDF, HostExpirationDate, HostExpirationUsed,"
                                              " HostExpirationFunction, HostIsActivated, IsTemplate, HostActivationDate)"
                                              " values (?, 2, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) returning CredentialId"),
                               {c.owner, c.cardType, c.cardData, c.vorka, c.expirationUdf, c.expiration,
                                c.expirationUsed ? 1 : 0, c.expirationFunction, c.activated ? 1 : 0, c.isTemplate ? 1 : 0,
                                QDateTime(QDate(2024, 1, 2), QTime(8, 0))})
                .toInt();
        int order = 0;
        for (int16_t field : c.mapped)
            exec(QStringLiteral("insert into TSCancatenatedUDFCardData (CredentialID, UDFNumber, OrderIndex) values (?, ?, ?)"),
                 {id, field, ++order});
        dependentcredentials_test::addFunctionOn(hostDb(), id, c.controllers);
        return id;
    }
    QVariant column(int32_t credentialId, const char* name)
    {
        return scalar(QStringLiteral("select %1 from UserCredentials where CredentialId = ?").arg(QString::fromUtf8(name)),
                      {credentialId});
    }

    // The credentials the host was told to replace on the controllers, as (controller, credential) pairs.
    QVector<std::pair<int32_t, int32_t>> replaced() { return dependentcredentials_test::replacedOn(*host); }
    int scheduleRefreshes() { return dependentcredentials_test::scheduleRefreshesOf(*host); }
    // The texts of the change-log entries the logger holds.
    static QStringList entries(const typelib::DetailLogger& logger)
    {
        QStringList texts;
        for (const auto& item : logger.Cache()) texts << item.ActionTaken();
        return texts;
    }
    // Runs the work inside a transaction of its own on the shared connection.
    template <class F>
    void inTransaction(F&& work, bool commit = true)
    {
        core::DB().BeginTrans();
        work();
        if (commit)
            core::DB().CommitTrans();
        else
            core::DB().RollbackTrans();
    }
};
