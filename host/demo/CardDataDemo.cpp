// The demo site's numeric fields, which the card data of a credential can be made from: the phone
// extension and the floor hold whole numbers in every demo person.
#include "host/Registrars.h"

namespace host {
namespace {

void fillNumericFields(adodb::Connection& c, const DemoOptions&)
{
    c.Execute(QStringLiteral("update UserDefinedFieldSetup set Type = 8 where FieldNo in (4, 6)"));
}

// After the demo's field names (1), before the persons (10).
const DemoFiller numericFields{3, fillNumericFields};

} // namespace
} // namespace host
