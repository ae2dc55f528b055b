// The host's message texts for the start-up and the record locks, and the host product's own texts
// (numbers from 90001: names of credential functions and types, the host's own boxes).
#include "host/Registrars.h"

namespace host {
namespace {

const Messages startAndLocks{{
    {193, "This record is currently in use by %1 on computer %2."},
    {194, "%1 on computer %2."},
    {195, "The record lock could not be released."},
    {196, "The %1 with ID %2 does not exist. It may have been deleted by another operator."},
    {197, "does not exist. It may have been deleted by another operator."},
    {221, "You do not have permission to open the enrolment window."},
}};

const Messages productTexts{{
    // Credential function categories.
    {90101, "Special"},
    {90102, "Access"},
    {90103, "Control"},
    {90104, "Zone Control"},
    {90105, "System"},
    {90106, "Advanced"},
    // Credential functions.
    {90001, "Access"},
    {90002, "Access with Escort"},
    {90003, "Extended Door Time"},
    {90020, "Toggle Door Group"},
    {90021, "Unlock Door Group"},
    {90022, "Lock Door Group"},
    {90023, "Access and Unlock"},
    {90024, "Access and Lock"},
    {90025, "First Person In"},
    {90026, "Supervisor Access"},
    {90027, "Two Person Access"},
    {90028, "Deadman"},
    {90029, "Indexed Command"},
    {90030, "Unlock Zone"},
    {90031, "Lock Zone"},
    {90032, "Execute Function Group"},
    {90041, "Set Threat Level"},
    // Credential types by IDF code.
    {90200, "No Card or Keypad Code"},
    {90201, "Keypad Code Only"},
    {90202, "Card Only"},
    {90203, "Card and Keypad Code"},
    {90204, "Card or Keypad Code"},
    {90205, "Card then Keypad Code"},
    {90206, "Card and Keypad Code (Duress)"},
    {90207, "Card and Keypad Code (Escort)"},
    // The host's own boxes.
    {90301, "The VORKA code %1 is already used by another credential."},
}};

} // namespace
} // namespace host
