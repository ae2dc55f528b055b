#pragma once
// The characters typed into a box pass through a key-press handler first, as the windows filter them:
// the handler gets the character code and sets it to 0 to drop the character. Keys that type no
// character (Delete, the arrows) and Enter, Esc and Tab, which belong to the window's buttons and
// focus, never reach it.
#include <cstdint>
#include <functional>

class QWidget;

namespace setup {

void RouteKeyPress(QWidget* box, std::function<void(int16_t& KeyAscii)> handler);

} // namespace setup
