/*
 * Translates between the units and codes the windows use and those of Qt: twips and pixels,
 * buttons, modifiers, key codes, and error numbers with their texts. Geometry is not stored here
 * but converted from the widget's pixels at each read, so a value set in twips can come back
 * rounded. Painting locks are counted, and only the outermost pair switches the widget's updates.
 */
#include "platform/controls/Control.h"

#include "platform/window/Window.h"

namespace controls {

namespace {
QString descriptionOf(int32_t number)
{
    switch (number) {
    case err::InvalidPropertyValue: return QStringLiteral("Invalid property value");
    case err::FileNotFound: return QStringLiteral("File not found");
    case err::ObjectNotSet: return QStringLiteral("Object variable or With block variable not set");
    case err::InvalidPicture: return QStringLiteral("Invalid picture");
    case err::SubscriptOutOfRange: return QStringLiteral("Subscript out of range");
    case err::InvalidRowValue: return QStringLiteral("Invalid Row value");
    case err::InvalidColValue: return QStringLiteral("Invalid Col value");
    case err::CannotRemoveLastNonFixedRow: return QStringLiteral("Cannot remove last non-fixed row");
    case err::IndexOutOfBounds: return QStringLiteral("Index out of bounds");
    case err::ElementNotFound: return QStringLiteral("Element not found");
    case err::KeyNotUnique: return QStringLiteral("Key is not unique in collection");
    case err::ControlDeleted: return QStringLiteral("Control has been deleted");
    case err::WouldCreateCycle: return QStringLiteral("Can't move a node into its own branch");
    default: return QStringLiteral("Unexpected error in a control");
    }
}
} // namespace

// A number without a text of its own is still thrown unchanged, under the general description.
void throwError(int32_t number, const QString& source) { throw platform::ComError(number, descriptionOf(number), source); }

int buttonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return vbLeftButton;
    case Qt::RightButton: return vbRightButton;
    case Qt::MiddleButton: return vbMiddleButton;
    default: return 0;
    }
}

// The masks are single bits, so left and middle held together give 1 | 4 = 5; other buttons add
// nothing.
int buttonsOf(Qt::MouseButtons buttons)
{
    int b = 0;
    if (buttons & Qt::LeftButton) b |= vbLeftButton;
    if (buttons & Qt::RightButton) b |= vbRightButton;
    if (buttons & Qt::MiddleButton) b |= vbMiddleButton;
    return b;
}

int shiftOf(Qt::KeyboardModifiers modifiers)
{
    int s = 0;
    if (modifiers & Qt::ShiftModifier) s |= vbShiftMask;
    if (modifiers & Qt::ControlModifier) s |= vbCtrlMask;
    if (modifiers & Qt::AltModifier) s |= vbAltMask;
    return s;
}

// Qt's values for letters and digits are already the wanted codes; function keys are shifted as a
// block, so F24 gives 112 + 23 = 135.
int keyCodeOf(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;           // 65..90
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return key;           // 48..57
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 112 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return 8;
    // Qt reports Shift+Tab as Backtab; both give 9, and the Shift shows only in shiftOf.
    case Qt::Key_Tab: case Qt::Key_Backtab: return 9;
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0;
    }
}

using namespace platform::window;

Control::Control(QWidget* parent) : QWidget(parent) {}

int Control::Left() const { return pixelsToTwipsX(x()); }
int Control::Top() const { return pixelsToTwipsY(y()); }
int Control::Width() const { return pixelsToTwipsX(width()); }
int Control::Height() const { return pixelsToTwipsY(height()); }

// The other coordinate is passed on in pixels, so setting one never adds a rounding error to the
// other. The size setters work the same way and raise a negative size to 0.
void Control::setLeft(int twips) { move(twipsToPixelsX(twips), y()); }
void Control::setTop(int twips) { move(x(), twipsToPixelsY(twips)); }
void Control::setWidth(int twips) { resize(std::max(0, twipsToPixelsX(twips)), height()); }
void Control::setHeight(int twips) { resize(width(), std::max(0, twipsToPixelsY(twips))); }

void Control::Move(int left, int top, int width, int height)
{
    setGeometry(twipsToPixelsX(left), twipsToPixelsY(top), std::max(0, twipsToPixelsX(width)),
                std::max(0, twipsToPixelsY(height)));
}

int32_t Control::hWnd() const { return handleOf(this); }

// Only the step from 0 to 1 switches painting off; with two nested locks the first EndUpdate
// leaves it off and the second switches it on.
void Control::BeginUpdate()
{
    if (lockDepth_++ == 0) setUpdatesEnabled(false);
}

void Control::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored, so the depth never drops below 0.
    if (lockDepth_ == 0) return;
    if (--lockDepth_ == 0) {
        setUpdatesEnabled(true);
        // Changes made under the lock were not painted, so the whole control is queued for a
        // repaint.
        update();
    }
}

} // namespace controls
