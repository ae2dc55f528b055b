#pragma once
// Handing a file to the desktop's mail program as the attachment of a new message (xdg-email). Tests
// replace the hand-off.
#include <QString>
#include <functional>

namespace mail {

// Opens a new message in the default mail program with the file folder + fileName attached. Raises an
// error (53) when the file is missing or the mail program cannot be started.
void SendToDefaultEmail(const QString& folder, const QString& fileName);

// The program run with "--attach" and the file; tests replace it with their own hand-off (an empty
// function restores the default). The function answers false when it cannot hand the file over.
using HandOff = std::function<bool(const QString& path)>;
void setHandOff(HandOff handOff);

} // namespace mail
