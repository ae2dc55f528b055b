#pragma once
// The layout check of a shown window: every visible label, button, check box, radio button and frame
// caption shows its whole text, lies inside the visible part of every window it sits in, and no other
// visible control drawn above it covers it.
#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

namespace layoutcheck {

// Checks the window as it is shown now (its current tab, the controls visible now) and answers one line
// per fault: "<window>: <control path>: <reason>".
QStringList check(QWidget* window, const QString& windowName);

// The window's controls that count as captions (labels, buttons, check boxes, radio buttons, frames).
bool isCaptionControl(const QWidget* widget);

// The part of the widget's rectangle that its windows leave visible, in the top-level window's
// coordinates (a scroll area's contents count as visible where they can be scrolled to).
QRect visibleRect(const QWidget* widget);

// The widget's object names from the window down, for messages: "frmPerson/picContainer0/cmdApply".
QString pathOf(const QWidget* widget);

} // namespace layoutcheck
