#include "person/PanelLayout.h"

#include "person/frmPerson.h"
#include "platform/controls/Control.h"
#include "platform/window/Window.h"

#include <QPushButton>
#include <algorithm>

namespace person_layout {

void place(QWidget& widget, int left, int top, int width, int height)
{
    using platform::window::twipsToPixelsX;
    using platform::window::twipsToPixelsY;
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
    for (QPushButton* b : {panel.cmdApply.data(), panel.cmdUndo.data()}) {
        right -= buttonWidth;
        place(*b, right, top, buttonWidth, buttonHeight);
        right -= gap;
    }
    right = width - gap;
    for (QPushButton* b : {panel.cmdOK[1].data(), panel.cmdCancel.data(), panel.cmdOK[0].data(), panel.cmdHelp.data()}) {
        right -= buttonWidth;
        place(*b, right, top, buttonWidth, buttonHeight);
        right -= gap;
    }
}

} // namespace person_layout
