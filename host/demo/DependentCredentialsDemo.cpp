// Demo credentials that take their settings from their owner's fields: one whose card data are the
// person's phone extension and office number, one that expires on the person's contract end. Only the
// full demo site has them (the small one of the tests keeps its credentials as they are).
#include "host/Registrars.h"
#include "host/StandInCardFormats.h"

#include <QDateTime>

namespace host {
namespace {

constexpr int32_t kPerson = 4;             // a person of the site without credentials of their own
constexpr int kPhoneExtension = 4, kOffice = 7, kContractEnd = 11;
constexpr int16_t kDecimal16 = 42;          // plain numbers of up to 16 digits

int32_t addCredential(adodb::Connection& c, const QString& description, const QString& cardData, const QString& code,
                      int expirationField, const QVariant& expiration)
{
    const int32_t id = c.ExecuteScalar(QStringLiteral("insert into UserCredentials (HostUserId, IsTemplate, IDF, HostDescription,"
                                                      " HostIsActivated, HostActivationDate, HostCardType, HostCardData,"
                                                      " VorkaCode, HostExpirationUDF, HostExpirationUsed, HostExpirationDate)"
                                                      " values (?, 0, 2, ?, 1, ?, ?, ?, ?, ?, ?, ?) returning CredentialId"),
                                       {kPerson, description, QDateTime(QDate(2024, 1, 2), QTime(8, 0)), kDecimal16, cardData,
                                        code, expirationField, expiration.isNull() ? 0 : 1, expiration})
                           .toInt();
    // On the main entrance and the office wing.
    const int32_t function = c.ExecuteScalar(QStringLiteral("insert into UserCredentialFunctions (CredentialId, Function,"
                                                            " HostZone, MasterDoorGroupID) values (?, 1, 1, -1)"
                                                            " returning CredentialFunctionId"),
                                             {id})
                                 .toInt();
    for (int controller : {1, 3})
        c.Execute(QStringLiteral("insert into PanelCredentials (CredentialFunctionId, ControllerID, Zone, DeadmanTime)"
                                 " values (?, ?, 1, 0)"),
                  {function, controller});
    return id;
}

void fillDependentCredentials(adodb::Connection& c, const DemoOptions& options)
{
    if (options.small) return;
    auto person = c.Execute(QStringLiteral("select Value from UserDefinedFields where UserID = ? and FieldNo = ?"),
                            {kPerson, kPhoneExtension});
    if (person.EOF_()) return;
    const QString extension = person.Fields(0).toString();
    person.Close();

    // Card data: the phone extension followed by the office number.
    const QString office = QStringLiteral("4711");
    c.Execute(QStringLiteral("update UserDefinedFields set Value = ? where UserID = ? and FieldNo = ?"), {office, kPerson, kOffice});
    const QString values = extension + office;
    QString code;
    GenerateVorkaCode(kDecimal16, values, code);
    const int32_t mapped = addCredential(c, QStringLiteral("Badge (card data from fields)"), QStringLiteral("<UDF>") + values,
                                         code, 0, QVariant(QMetaType(QMetaType::QDateTime)));
    int order = 0;
    for (int field : {kPhoneExtension, kOffice})
        c.Execute(QStringLiteral("insert into TSCancatenatedUDFCardData (CredentialID, UDFNumber, OrderIndex) values (?, ?, ?)"),
                  {mapped, field, ++order});

    // Expiration: the contract's end, a date field of the full site.
    c.Execute(QStringLiteral("update UserDefinedFieldSetup set caption = 'Contract End', Type = 7 where FieldNo = ?"),
              {kContractEnd});
    const QDate end = QDate::currentDate().addMonths(6);
    c.Execute(QStringLiteral("update UserDefinedFields set Value = ? where UserID = ? and FieldNo = ?"),
              {end.toString(QStringLiteral("yyyy-MM-dd")), kPerson, kContractEnd});
    addCredential(c, QStringLiteral("Badge (expires with the contract)"), QString::number(70000 + kPerson),
                  QStringLiteral("%1").arg(70000 + kPerson, 8, 10, QLatin1Char('0')), kContractEnd,
                  QDateTime(end, QTime(23, 59)));
}

// After the site's credentials (140), before the operators' lists (1000).
const DemoFiller dependentCredentials{150, fillDependentCredentials};

} // namespace
} // namespace host
