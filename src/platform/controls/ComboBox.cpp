/*
 * Offers each typed key to a receiver before Qt acts on it, and reports text changes, clicks and
 * focus loss as signals. A key becomes a character code passed by pointer through KeyPress; if it
 * comes back as 0 the event ends there, otherwise it goes on to the Qt base class. An editable
 * combo's keys are caught by an event filter on its inner line edit, a pick-only list's in its own
 * key handler.
 */
#include "platform/controls/ComboBox.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>

namespace controls {

int keyAsciiOf(const QKeyEvent& e)
{
    switch (e.key()) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    default: break;
    }
    // Ctrl+V and the like return 0 and so go to Qt without a KeyPress. The switch runs first, so
    // Ctrl+Enter still reports 13.
    if (e.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return 0;
    const QString text = e.text();
    if (text.isEmpty() || text.at(0).unicode() < 32) return 0;
    return text.at(0).unicode();
}

namespace {
// Raises KeyPress for a key that types something; answers true when the key was refused.
template <class Emit>
bool refusedByKeyPress(QKeyEvent* e, Emit emitKeyPress)
{
    int ascii = keyAsciiOf(*e);
    if (ascii == 0) return false;
    emitKeyPress(&ascii);
    return ascii == 0;
}
} // namespace

// ---- TextBox ----

TextBox::TextBox(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this] { emit Change(); });
}

void TextBox::keyPressEvent(QKeyEvent* e)
{
    // A KeyPress receiver may delete the control; the guard then turns null and the base class is
    // not called on a dead object.
    QPointer<TextBox> alive(this);
    if (refusedByKeyPress(e, [this](int* a) { emit KeyPress(a); })) {
        e->accept();
        return;
    }
    if (!alive) return;
    QLineEdit::keyPressEvent(e);
}

void TextBox::mousePressEvent(QMouseEvent* e)
{
    QLineEdit::mousePressEvent(e);
    emit Click();
}

void TextBox::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    emit LostFocus();
}

// ---- ComboBox ----

ComboBox::ComboBox(ComboStyle style, QWidget* parent) : QComboBox(parent), style_(style)
{
    // Only an editable combo has a line edit, so lineEdit() is null below for a pick-only list.
    setEditable(style != vbComboDropdownList);
    setInsertPolicy(QComboBox::NoInsert);
    if (lineEdit()) {
        lineEdit()->installEventFilter(this);
        connect(lineEdit(), &QLineEdit::textChanged, this, [this] { emit Change(); });
    }
    if (style == vbComboDropdownList) {
        // A pick-only list reports every change of its entry, also one made by the program.
        connect(this, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
            // Clearing the choice gives index -1, which is no click.
            if (index >= 0) emit Click();
        });
    } else {
        // Qt sends activated only for a choice by the user, so setting the index from code raises
        // no Click here.
        connect(this, qOverload<int>(&QComboBox::activated), this, [this] { emit Click(); });
    }
    setCurrentIndex(-1);
}

QString ComboBox::Text() const
{
    if (style_ == vbComboDropdownList) return currentIndex() >= 0 ? itemText(currentIndex()) : QString();
    return currentText();
}

void ComboBox::setText(const QString& text)
{
    if (style_ != vbComboDropdownList) {
        setEditText(text);
        return;
    }
    // With no match findText gives -1, which clears the choice.
    setCurrentIndex(findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

bool ComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit()) {
        if (event->type() == QEvent::KeyPress
            && refusedByKeyPress(static_cast<QKeyEvent*>(event), [this](int* a) { emit KeyPress(a); }))
            return true;
    }
    return QComboBox::eventFilter(watched, event);
}

void ComboBox::keyPressEvent(QKeyEvent* e)
{
    QPointer<ComboBox> alive(this);
    if (refusedByKeyPress(e, [this](int* a) { emit KeyPress(a); })) {
        e->accept();
        return;
    }
    if (!alive) return;
    QComboBox::keyPressEvent(e);
}

void ComboBox::focusOutEvent(QFocusEvent* e)
{
    QComboBox::focusOutEvent(e);
    emit LostFocus();
}

} // namespace controls
