#pragma once
// The up-down arrows beside a number box: two small buttons that report UpClick and DownClick. Stepping
// the box is the window's business, so each window keeps its own rules for range and changes.
#include "platform/controls/Control.h"

class QToolButton;

namespace controls {

class UpDown : public Control {
    Q_OBJECT
public:
    explicit UpDown(QWidget* parent = nullptr);
    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }
    // As a press on the arrow: the event follows, unless the control is disabled.
    void clickUp();
    void clickDown();

signals:
    void UpClick();
    void DownClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
};

} // namespace controls
