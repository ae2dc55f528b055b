// The stored screen customisations of the localizer: per window (FormId) and control (its name, "."
// for the window itself) the caption and the place and size in twips that a site's designer set.
// A column left Null keeps the window's own value.
#include "host/Registrars.h"

namespace host {

namespace {

const Migration screenCustomizations{120, QStringLiteral("screen customisations"), [](adodb::Connection& c) {
    c.Execute(QStringLiteral(
        "create table LocalizerCustomizations (FormId INTEGER NOT NULL, ControlName VARCHAR(100) NOT NULL,"
        " Caption VARCHAR(255), LeftTwips INTEGER, TopTwips INTEGER, WidthTwips INTEGER, HeightTwips INTEGER,"
        " AppVersion VARCHAR(20) NOT NULL, PRIMARY KEY (FormId, ControlName))"));
}};

} // namespace

} // namespace host
