/*
 * Shows a caption in a child label that a layout stretches over the panel, so aligning the caption
 * means aligning the text inside that label.
 */
#include "platform/controls/Panel.h"

#include <QHBoxLayout>
#include <QLabel>

namespace controls {

Panel::Panel(QWidget* parent) : Control(parent), label_(new QLabel(this))
{
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(label_);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QString Panel::Caption() const { return label_->text(); }
void Panel::setCaption(const QString& caption) { label_->setText(caption); }

void Panel::setCaptionAlignment(Alignment alignment)
{
    alignment_ = alignment;
    const Qt::Alignment h = alignment == Alignment::Right ? Qt::AlignRight
                            : alignment == Alignment::Center ? Qt::AlignHCenter
                                                             : Qt::AlignLeft;
    // setAlignment replaces the whole value, so the vertical centring has to be passed again with
    // each horizontal choice.
    label_->setAlignment(h | Qt::AlignVCenter);
}

} // namespace controls
