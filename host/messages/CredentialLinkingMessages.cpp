// Message texts of the credential editor's linking to templates, issue control and print control.
#include "host/Registrars.h"

namespace host {

namespace {

// Pairs message numbers with the texts for linking, limits and badge preview. Linking and
// unlinking each have an explanation and a separate question, 3044 with 3045 and 3047 with 3048,
// so reword them together. Text 3106 is two literals joined by the compiler; the second's leading
// space keeps the words apart.
const Messages credentialLinkingMessages{
    {1756, "Choose a badge template for this credential before previewing its badge."},
    {1757, "Badge Preview"},
    {3044, "Linking this credential to a template replaces its settings and functions with those of the template."},
    {3045, "Do you want to link this credential?"},
    {3046, "There is no credential template to link this credential to."},
    {3047, "Unlinking keeps the settings the credential shows now as its own."},
    {3048, "Do you want to unlink this credential?"},
    {3105, "A maximum of 0 removes the print limit. Do you also want to set the print count back to 0?"},
    {3106, "A maximum of 0 removes the issue limit. Do you also want to set the issue count back to 1 and keep only the"
           " first entry of the issue log?"},
    {3493, "The credential's values could not be taken for the preview."},
};

} // namespace

} // namespace host
