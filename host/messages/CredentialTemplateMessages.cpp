// Message texts of batch enrolment, the credential template picker and the linked template confirmation.
#include "host/Registrars.h"

namespace host {

namespace {

// Holds numbered texts in a table private to this file, some complete and some only pieces. The
// labels 234 to 236 end in a colon and a space, so a value can follow directly. The %1 in 239, 242
// and 248 marks where a value goes and must survive rewording. Numbers 238 and 247 carry the same
// sentence, so a change to one leaves the other behind. The wording of 3236 matches
// qrv_CreateUserCredentialFromTemplate, which links a new credential only when its template's
// LinkNew is not 0.
const Messages batchEnrollTexts{{
    {229, "Stop"},
    {230, "Start"},
    {231, "Batch Enrollment"},
    {232, "Automatic enrollment started."},
    {233, "Manual enrollment started. Present the cards at the reader."},
    {234, "Records: "},
    {235, "Errors: "},
    {236, "Status: "},
    {237, "The VORKA code read is already used by another credential"},
    {238, "The credential could not be created"},
    {239, "Card read: %1"},
    {240, "Ready."},
    {242, "Enrollment stopped after %1 records."},
    {243, "The batch enrollment has finished with errors. See the log for details."},
    {244, "The batch enrollment has finished successfully."},
    {245, "The VORKA code could not be generated"},
    {246, "The VORKA code is already used by another credential"},
    {247, "The credential could not be created"},
    {248, "Credential %1 created."},
    {1228, "Choose a credential template first."},
    {1229, "Enter the card data of the first card."},
    {2037, "A batch enrollment is in progress. Do you want to stop it?"},
    {3041, "Saving this template overwrites the settings of the credentials linked to it, listed below."},
    {3042, "Do you want to save the template?"},
    {3235, "These credentials were made from this template and are not linked to it."},
    {3236, "Linking applies to new credentials made from the template from now on."},
    {3237, "Do you want to link the credentials listed below as well?"},
}};

} // namespace

} // namespace host
