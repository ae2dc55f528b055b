// The card data made from user-defined fields: a field is mapped at most once per credential.
#include "host/Registrars.h"

namespace host {

namespace {

const Migration cardData{720, QStringLiteral("card data from user-defined fields"), [](adodb::Connection& c) {
    c.Execute(QStringLiteral("create unique index ux_TSCancatenatedUDFCardData_Field on TSCancatenatedUDFCardData"
                             " (CredentialID, UDFNumber)"));
}};

} // namespace

} // namespace host
