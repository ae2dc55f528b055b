#pragma once
// The rules by which the main window reads the values it keeps per operator.
#include <QString>
#include <cstdint>

namespace mainview {

inline constexpr int32_t MainViewObjectId = 11;
inline constexpr const char* UseObjectDefault = "Use Object Default";

// The window's stored properties as read so far; windowHeight 0 keeps the height.
struct ViewProperties {
    int16_t treeHeight = 0;
    bool explorePressed = false;
    int32_t windowHeight = 0;
};

// A stored 16-bit number; error 13 when the value is no number, 6 beyond 16 bits.
int16_t ProfileInteger(const QString& value);
// Applies one stored row ("PersonGroupPane_Height", "ExplorerButton_State", "MainForm_Height"; any
// other property is skipped).
void ApplyProfileProperty(const QString& property, const QString& value, ViewProperties& view);

} // namespace mainview
