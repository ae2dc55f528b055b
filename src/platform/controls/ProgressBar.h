#pragma once
// A progress bar with Min, Max and Value.
#include "platform/controls/Control.h"

class QProgressBar;

namespace controls {

class ProgressBar : public Control {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent = nullptr);

    int32_t Min() const;
    void setMin(int32_t value);              // not below Max: 380; Value is raised to it when lower
    int32_t Max() const;
    void setMax(int32_t value);              // not above Min: 380; Value is lowered to it when higher
    int32_t Value() const;
    void setValue(int32_t value);            // outside Min..Max raises 380

    QProgressBar* view() const;

private:
    QProgressBar* bar_;
    int32_t min_ = 0;
    int32_t max_ = 100;
    int32_t value_ = 0;
};

} // namespace controls
