#pragma once
// Text entry controls as the editors use them: the text box and the combo box, editable (a listed entry
// or free text) or pick-only (only its entries can be chosen). Both report the keys typed before they
// reach the text (KeyPress; setting the key to 0 refuses it), Change when the text changes (typed,
// pasted or set by the program), Click when an entry is chosen, and LostFocus. They stay a QLineEdit and
// a QComboBox, so the shared combo procedures serve them.
#include <QComboBox>
#include <QLineEdit>

namespace controls {

enum ComboStyle { vbComboDropdown = 0, vbComboSimple = 1, vbComboDropdownList = 2 };

class TextBox : public QLineEdit {
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent = nullptr);
    QString Text() const { return text(); }
    void setText_(const QString& text) { setText(text); }
    // Caret position, 0-based, as the original's SelStart.
    int SelStart() const { return cursorPosition(); }

signals:
    void KeyPress(int* keyAscii);
    void Change();
    void Click();
    void LostFocus();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

class ComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ComboBox(ComboStyle style = vbComboDropdown, QWidget* parent = nullptr);
    ComboStyle Style() const { return style_; }
    // The text shown: an editable combo's text, or the chosen entry of a pick-only list ("" for none).
    QString Text() const;
    // An editable combo takes any text; a pick-only list selects the first entry with that text, or
    // none.
    void setText(const QString& text);
    int ListIndex() const { return currentIndex(); }   // -1 for none
    int ListCount() const { return count(); }

signals:
    void KeyPress(int* keyAscii);
    void Change();
    void Click();
    void LostFocus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    ComboStyle style_;
};

// The character code of a key event as KeyPress reports it (Backspace 8, Enter 13, Esc 27, printable
// characters their code); 0 for keys that type nothing.
int keyAsciiOf(const QKeyEvent& event);

} // namespace controls
