#include "platform/controls/TypingLimit.h"

#include <QLineEdit>
#include <QValidator>

namespace controls {

namespace {

// QLineEdit runs its validator on what the operator types or pastes, never on setText.
class TypingLimitValidator : public QValidator {
public:
    TypingLimitValidator(QLineEdit& box, int maxLength) : QValidator(&box), max_(maxLength), previous_(box.text())
    {
        connect(&box, &QLineEdit::textChanged, this, [this](const QString& text) { previous_ = text; });
    }
    // The box already holds the input while it is validated; the text before the edit is the one
    // its last change left.
    State validate(QString& input, int&) const override
    {
        return input.size() <= max_ || input.size() <= previous_.size() ? Acceptable : Invalid;
    }

private:
    int max_;
    QString previous_;
};

} // namespace

void LimitTyping(QLineEdit& box, int maxLength)
{
    box.setMaxLength(32767);
    box.setValidator(new TypingLimitValidator(box, maxLength));
}

} // namespace controls
