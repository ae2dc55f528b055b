#pragma once
// Where the person editor panel's windows stand, in twips.
#include <QWidget>

class frmPerson;
namespace controls { class Control; }

namespace person_layout {

// Wide enough for the General tab's two field columns and the photo column at its right.
inline constexpr int TabStripWidth = 10700;
// High enough that the General tab's credential shortcut band (4200 to 4725 in its container) lies above the
// footer, which covers the bottom of the containers.
inline constexpr int TabStripHeight = 6085;
// The containers cover the tab strip's client area.
inline constexpr int ContainerTopOffset = 400;
inline constexpr int ContainerLeftOffset = 100;
inline constexpr int ContainerHeightLoss = 450;
inline constexpr int ContainerWidthLoss = 150;
inline constexpr int FooterHeight = 480;
// The photo and signature column of the General tab.
inline constexpr int ImageColumnLeft = 8250;

// Places a widget in twips relative to its parent.
void place(QWidget& widget, int left, int top, int width, int height);
// The footer's buttons: Scan at the left, the main window's set and the dialog set at the right.
void layoutFooter(frmPerson& panel);
// The windows that embed a panel fit its tab strip and footer: the container as large as both, the window
// its left margin wider on both sides (and once more) and that margin below; each step on its own.
void fitHostToPanel(QWidget& window, controls::Control& container, frmPerson& panel);
// Shows a window that embeds a panel: modeless, owned by `owner` (when given), centred on its screen the
// first time, in front.
void showHostWindow(QWidget& window, QWidget* owner);

} // namespace person_layout
