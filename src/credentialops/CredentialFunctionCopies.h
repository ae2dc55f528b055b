#pragma once
// Deep copies of credential functions: the editor keeps the functions as loaded beside the functions as
// edited, so that a save can tell what changed.
#include "hostapi/CredentialFunction.h"
#include "hostapi/CredentialFunctionCollection.h"

namespace mPublic {

// Copies every property, the deleted mark and one new controller entry per entry of Source.
void CopyCredentialFunction(hostapi::CredentialFunction& Target, const hostapi::CredentialFunction& Source);
// Empties Target, then appends, without keys and in Source's order, a new copy of each function of
// Source. An error is reported and leaves Target partly filled.
void CopyCredentialFunctionCollection(hostapi::CredentialFunctionCollection& Target,
                                      const hostapi::CredentialFunctionCollection& Source);

} // namespace mPublic
