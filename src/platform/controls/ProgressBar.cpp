/*
 * Keeps Min, Max and Value in its own fields and copies them to a Qt progress bar after each
 * change. The setters hold Min < Max and Min <= Value <= Max, checking the argument before a field
 * changes.
 */
#include "platform/controls/ProgressBar.h"

#include <QProgressBar>
#include <QVBoxLayout>

namespace controls {

ProgressBar::ProgressBar(QWidget* parent) : Control(parent), bar_(new QProgressBar(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar_);
    bar_->setTextVisible(false);
    bar_->setRange(min_, max_);
    bar_->setValue(value_);
}

int32_t ProgressBar::Min() const { return min_; }
int32_t ProgressBar::Max() const { return max_; }
int32_t ProgressBar::Value() const { return value_; }

void ProgressBar::setMin(int32_t value)
{
    if (value >= max_) throwError(err::InvalidPropertyValue, QStringLiteral("ProgressBar"));
    min_ = value;
    // With 0..100 and Value 20, a new Min of 50 lifts Value to 50.
    value_ = std::max(value_, min_);
    bar_->setRange(min_, max_);
    // Set after the range, because QProgressBar resets a value that falls outside a new range.
    bar_->setValue(value_);
}

void ProgressBar::setMax(int32_t value)
{
    if (value <= min_) throwError(err::InvalidPropertyValue, QStringLiteral("ProgressBar"));
    max_ = value;
    value_ = std::min(value_, max_);
    bar_->setRange(min_, max_);
    bar_->setValue(value_);
}

void ProgressBar::setValue(int32_t value)
{
    if (value < min_ || value > max_) throwError(err::InvalidPropertyValue, QStringLiteral("ProgressBar"));
    value_ = value;
    bar_->setValue(value_);
}

QProgressBar* ProgressBar::view() const { return bar_; }

} // namespace controls
