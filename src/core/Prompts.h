#pragma once
// The two small modal questions other windows ask: one line of text (dlgPrompt), and one of two
// actions or cancel (frmMultiChoice). Each is one shared window; its buttons only hide it.
#include <QDialog>
#include <QPointer>
#include <array>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;
namespace core { class ScreenCustomization; }

// Asks for one line of text: the name of a new person group or folder.
class dlgPrompt : public QDialog {
    Q_OBJECT
public:
    static dlgPrompt& instance();   // loads the window on first use
    static bool isLoaded();
    static void Unload();

    // Shows the prompt modally, owned by `owner`, and answers the text without leading and trailing
    // blanks; an empty answer means the operator cancelled (or confirmed a blank text).
    QString GetInput(QWidget* owner, const QString& prompt, const QString& defaultText);

    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    core::ScreenCustomization* Customization = nullptr;   // Localizer, MhStretch1, DesignMode

    void OKButton_Click();
    void CancelButton_Click();
    void Text1_Change();
    void Text1_KeyPress(int16_t& KeyAscii);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    dlgPrompt();
    void Form_Load();
    void Form_Unload();
    static inline QPointer<dlgPrompt> s_instance;
};

// Asks the operator to pick one of two actions, or cancel.
class frmMultiChoice : public QDialog {
    Q_OBJECT
public:
    static frmMultiChoice& instance();
    static bool isLoaded();
    static void Unload();

    // Answers 1 or 2 for the button chosen, 0 for Cancel or the close box. An empty title shows the
    // application's title.
    int16_t Prompt(const QString& message, const QString& choice1, const QString& choice2, const QString& title);

    QLabel* Picture1 = nullptr;
    QLabel* lblPrompt = nullptr;
    std::array<QPushButton*, 3> cmdbutton{};   // 0 Cancel, 1 first choice, 2 second choice

    void cmdbutton_Click(int16_t Index);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    frmMultiChoice();
    int16_t m_Answer = 0;
    static inline QPointer<frmMultiChoice> s_instance;
};
