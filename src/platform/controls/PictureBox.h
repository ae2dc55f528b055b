#pragma once
// A borderless container whose children the window places by hand in twips when it is resized
// (the panes of a splitter are picture boxes).
#include "platform/controls/Control.h"

#include <QColor>

namespace controls {

class PictureBox : public Control {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    // The inner coordinate system in twips: origin 0,0 and the client size.
    int ScaleLeft() const { return 0; }
    int ScaleTop() const { return 0; }
    int ScaleWidth() const;
    int ScaleHeight() const;

    QColor BackColor() const;
    void setBackColor(const QColor& color);  // default: the window colour of the style
    void Refresh();

signals:
    void Resize();                           // after every change of size, also the first layout

protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace controls
