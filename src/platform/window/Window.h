#pragma once
// Window helpers: stable 32-bit window handles (the original passes handles around as numbers),
// twips to pixels at one place, and the owner of a top-level window.
#include <QFont>
#include <QWidget>
#include <cstdint>

namespace platform::window {

// A stable handle for a widget, allocated on first request; 0 for null.
int32_t handleOf(const QWidget* widget);
// The live widget of a handle, or null once the widget is gone.
QWidget* widgetOf(int32_t handle);

// Twips are 1/1440 inch. The logic keeps twips; these convert from the screen's logical resolution.
int twipsToPixelsX(int twips);
int twipsToPixelsY(int twips);
int pixelsToTwipsX(int pixels);
int pixelsToTwipsY(int pixels);
// Twips per pixel, for positions the controls report as fractional twips (mouse events).
double twipsPerPixelX();
double twipsPerPixelY();
// Places a widget inside its parent at a rectangle given in twips.
void placeTwips(QWidget* widget, int left, int top, int width, int height);
// The same rectangle of a widget, in twips: left, top, width and height.
QRect geometryTwips(const QWidget* widget);

// The font the windows' places in twips were drawn for: a narrow sans serif, asked for by family name
// (the generic "Sans Serif" resolves to a wider face), at a size that scales with the screen's logical
// resolution as twips do.
QFont designFont();
// Gives a top-level window the design font, whatever font the application has: a host need not set one.
// Its controls inherit it unless they set their own.
void useDesignFont(QWidget* window);

// Makes `owner` the owner (transient parent) of the top-level window `window`, keeping it a separate window.
void setOwner(QWidget* window, QWidget* owner);
QWidget* ownerOf(const QWidget* window);

} // namespace platform::window
