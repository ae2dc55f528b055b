#pragma once
// A banner panel: a raised strip with a caption that also carries other controls (a toolbar,
// the quick-find control) placed on it by hand.
#include "platform/controls/Control.h"

class QLabel;

namespace controls {

class Panel : public Control {
    Q_OBJECT
public:
    explicit Panel(QWidget* parent = nullptr);

    QString Caption() const;
    void setCaption(const QString& caption);
    Alignment CaptionAlignment() const { return alignment_; }   // default Left, vertically centred
    void setCaptionAlignment(Alignment alignment);

private:
    QLabel* label_;
    Alignment alignment_ = Alignment::Left;
};

} // namespace controls
