/*
 * Positions the person panel's footer buttons, sizes the window that hosts the panel and brings
 * that window up. Measurements stay in twips until the Qt call, where they become pixels. The
 * helpers read sizes the panel's controls already have, so the footer and tab strip must be sized
 * before they run.
 */
#include "person/PanelLayout.h"

#include "person/frmPerson.h"
#include "platform/controls/Control.h"
#include "platform/window/Window.h"

#include "core/ErrorFrame.h"
#include "lifecycle/DialogLayout.h"
#include "platform/controls/TabStrip.h"

#include <QPushButton>
#include <algorithm>

namespace person_layout {

void place(QWidget& widget, int left, int top, int width, int height)
{
    using platform::window::twipsToPixelsX;
    using platform::window::twipsToPixelsY;
    // A negative width or height, as from a subtraction in a narrow parent, becomes 0.
    widget.setGeometry(twipsToPixelsX(left), twipsToPixelsY(top), twipsToPixelsX(std::max(0, width)),
                       twipsToPixelsY(std::max(0, height)));
}

void layoutFooter(frmPerson& panel)
{
    constexpr int buttonWidth = 1100, buttonHeight = 360, gap = 100, top = 60;
    const int width = panel.picCommonFooter->Width();
    place(*panel.cmdScan, gap, top, buttonWidth, buttonHeight);
    // Right to left: Apply and Undo of the main window; Apply, Cancel, OK and Help of the dialogs.
    int right = width - gap;
    // With a footer 10700 wide, right starts at 10600: Apply stands at 9500 and Undo at 8300.
    for (QPushButton* b : {panel.cmdApply.data(), panel.cmdUndo.data()}) {
        right -= buttonWidth;
        place(*b, right, top, buttonWidth, buttonHeight);
        right -= gap;
    }
    // Starting again from the same edge puts the second set over the first, cmdOK[1] on cmdApply
    // and cmdCancel on cmdUndo, so one set has to be hidden.
    right = width - gap;
    for (QPushButton* b : {panel.cmdOK[1].data(), panel.cmdCancel.data(), panel.cmdOK[0].data(), panel.cmdHelp.data()}) {
        right -= buttonWidth;
        place(*b, right, top, buttonWidth, buttonHeight);
        right -= gap;
    }
}

void fitHostToPanel(QWidget& window, controls::Control& container, frmPerson& panel)
{
    using platform::window::twipsToPixelsX;
    using platform::window::twipsToPixelsY;
    core::IgnoreErrors([&] {
        container.Move(container.Left(), container.Top(), panel.tabsPerson->Width(),
                       panel.tabsPerson->Height() + panel.picCommonFooter->Height());
    });
    core::IgnoreErrors([&] {
        window.setFixedSize(twipsToPixelsX(3 * container.Left() + container.Width()),
                            twipsToPixelsY(container.Top() + container.Height() + container.Left()));
    });
    core::IgnoreErrors([&] {
        panel.tabsPerson->Move(0, 0, panel.tabsPerson->Width(), panel.tabsPerson->Height());
        panel.InitTabContainers();
    });
}

void showHostWindow(QWidget& window, QWidget* owner)
{
    // Read before show(), which ends the hidden state. The property stays on the widget, so a
    // window shown again keeps its place.
    const bool first = window.isHidden() && !window.property("shownOnce").toBool();
    if (owner) {
        // Asking for the id makes Qt create the native window, so a handle exists when the owner
        // is set.
        window.winId();
        platform::window::setOwner(&window, owner);
    }
    window.show();
    if (first) {
        window.setProperty("shownOnce", true);
        lifecycle::centre(&window);
    }
    window.raise();
    window.activateWindow();
}

} // namespace person_layout
