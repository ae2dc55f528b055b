#pragma once
// What every common control shares: geometry in twips, the own Visible flag, a window handle,
// the error numbers the component tests for, mouse-button and shift constants, and the guard that
// switches a control's painting off for the length of a bulk change.
#include "platform/ComError.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>

namespace controls {

// Error numbers the common controls raise (as platform::ComError).
namespace err {
inline constexpr int32_t InvalidPropertyValue = 380;   // "Invalid property value"
inline constexpr int32_t FileNotFound = 53;            // "File not found"
inline constexpr int32_t ObjectNotSet = 91;            // "Object variable or With block variable not set" (a null node or row)
inline constexpr int32_t InvalidPicture = 481;         // "Invalid picture"
inline constexpr int32_t SubscriptOutOfRange = 381;    // "Subscript out of range" (a grid row or column)
inline constexpr int32_t InvalidRowValue = 30009;      // "Invalid Row value" (a grid's current row)
inline constexpr int32_t InvalidColValue = 30010;      // "Invalid Col value" (a grid's current column)
inline constexpr int32_t CannotRemoveLastNonFixedRow = 30015;   // "Cannot remove last non-fixed row"
inline constexpr int32_t IndexOutOfBounds = 35600;     // "Index out of bounds"
inline constexpr int32_t ElementNotFound = 35601;      // "Element not found"
inline constexpr int32_t KeyNotUnique = 35602;         // "Key is not unique in collection"
inline constexpr int32_t ControlDeleted = 35605;       // "Control has been deleted" (a removed node or row)
inline constexpr int32_t WouldCreateCycle = 35614;     // a node moved into its own branch
} // namespace err

// Raises the error with its standard description; `source` names the control class.
[[noreturn]] void throwError(int32_t number, const QString& source = QStringLiteral("controls"));

// Mouse buttons and shift state as the events report them.
inline constexpr int vbLeftButton = 1;
inline constexpr int vbRightButton = 2;
inline constexpr int vbMiddleButton = 4;
inline constexpr int vbShiftMask = 1;
inline constexpr int vbCtrlMask = 2;
inline constexpr int vbAltMask = 4;

int buttonOf(Qt::MouseButton button);       // one button, as vbLeftButton …
int buttonsOf(Qt::MouseButtons buttons);    // all buttons held, ORed
int shiftOf(Qt::KeyboardModifiers modifiers);
// The key code of a Qt key as the key events report it (letters as upper-case ASCII, F5 116, Enter 13 …);
// 0 for keys without one.
int keyCodeOf(int qtKey);

// Alignment of column headers, status panels and banner captions.
enum class Alignment { Left = 0, Right = 1, Center = 2 };

// Base of every control: a QWidget whose geometry the windows read and write in twips
// (converted by platform::window only). Children of panes are placed by hand, so these are plain
// positions relative to the parent widget.
class Control : public QWidget {
    Q_OBJECT
public:
    explicit Control(QWidget* parent = nullptr);

    int Left() const;                   // twips
    int Top() const;
    int Width() const;
    int Height() const;
    void setLeft(int twips);
    void setTop(int twips);
    void setWidth(int twips);
    void setHeight(int twips);
    void Move(int left, int top, int width, int height);   // all twips; negative sizes count as 0

    // The control's own Visible flag: true after setVisible(true) even while its window is hidden.
    bool Visible() const { return !isHidden(); }
    bool Enabled() const { return isEnabled(); }
    int32_t hWnd() const;               // stable handle (platform::window::handleOf)

    // Painting off while a bulk change runs; nestable. A list view also defers its row inserts
    // to the end of the outermost lock. Prefer the UpdatesLocked guard.
    virtual void BeginUpdate();
    virtual void EndUpdate();
    bool UpdatesLockedNow() const { return lockDepth_ > 0; }

private:
    int lockDepth_ = 0;
};

// Locks a control's painting for a scope and releases it on every exit.
class UpdatesLocked {
public:
    explicit UpdatesLocked(Control& control) : control_(&control) { control_->BeginUpdate(); }
    ~UpdatesLocked() { release(); }
    // Ends the lock early (the original's LockWindowUpdate(0) in the middle of a procedure).
    void release() { if (active_ && control_) control_->EndUpdate(); active_ = false; }
    UpdatesLocked(const UpdatesLocked&) = delete;
    UpdatesLocked& operator=(const UpdatesLocked&) = delete;
private:
    QPointer<Control> control_;   // a control destroyed inside the scope is simply not unlocked
    bool active_ = true;
};

} // namespace controls
