// Person template names are unique among templates without regard to letter case. Every person row has an
// empty name, so the index covers the templates' rows only: two workstations that store one name at the
// same moment get one template, and the other's save fails.
#include "host/Registrars.h"

namespace host {

namespace {

const Migration uniqueTemplateNames{150, QStringLiteral("unique person template names"), [](adodb::Connection& c) {
    c.Execute(QStringLiteral("create unique index ux_Users_TemplateName on Users (lower(TemplateName)) where IsPersonTemplate = 1"));
}};

} // namespace

} // namespace host
