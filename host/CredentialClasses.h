#pragma once
// The host's outside classes for credentials: the card-format library, the function objects, the reader
// station and the keypad-code converter.
namespace host {

void RegisterCredentialClasses();

} // namespace host
