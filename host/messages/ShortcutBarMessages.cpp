// Message texts of the person editor's credential shortcut bar.
#include "host/Registrars.h"

namespace host {

namespace {

const Messages shortcutBarTexts{{
    {1360, "Select a credential in the credential list first."},
    {1361, "%1 Badge"},
    {1362, "Select a person in the list first."},
    {1363, "Credential Shortcuts"},
}};

} // namespace

} // namespace host
