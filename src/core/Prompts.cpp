/*
 * Implements two modal dialogs that are each kept as one shared window, created on first use and
 * reused until Unload. A question fills in the texts, runs ui::ShowModal and reads the answer once
 * the window is hidden: dlgPrompt carries it in Text1, frmMultiChoice in m_Answer. The handlers
 * therefore set the answer and hide the window, and do not destroy it. In dlgPrompt commas and
 * percent signs are stopped twice, by an event filter for typed keys and by the change handler for
 * text that arrives otherwise.
 */
#include "core/Prompts.h"

#include "core/Customization.h"
#include "core/ErrorFrame.h"
#include "core/FormUtils.h"
#include "platform/ui/Ui.h"
#include "platform/window/Window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace {

using platform::window::twipsToPixelsX;
using platform::window::twipsToPixelsY;

// All positions and sizes in the constructors are in twips, 1440 to the inch, and are turned into
// pixels only here and in the setFixedSize calls.
void place(QWidget* w, int left, int top, int width, int height)
{
    w->setGeometry(twipsToPixelsX(left), twipsToPixelsY(top), twipsToPixelsX(width), twipsToPixelsY(height));
}

void centreOnScreen(QWidget* w)
{
    if (QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = s->availableGeometry();
        QRect frame = w->frameGeometry();
        // The frame rectangle includes the title bar, and move() places a window by its frame, so
        // the whole window is centred in the area left free by task bars.
        frame.moveCenter(area.center());
        w->move(frame.topLeft());
    }
}

// Destroys a shared window once its own code has left the stack.
template <class W>
void unloadLater(QPointer<W>& instance)
{
    W* w = instance.data();
    // Cleared before the deletion, which waits for the event loop, so that a call of instance() in
    // between makes a new window and does not get the dying one.
    instance = nullptr;
    if (!w) return;
    w->hide();
    w->deleteLater();
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// dlgPrompt

dlgPrompt& dlgPrompt::instance()
{
    if (!s_instance) {
        s_instance = new dlgPrompt;
        // Runs after s_instance is set, so code reached from Form_Load that asks for instance()
        // gets this window and does not create another.
        s_instance->Form_Load();
    }
    return *s_instance;
}

bool dlgPrompt::isLoaded() { return !s_instance.isNull(); }

void dlgPrompt::Unload()
{
    if (!s_instance) return;
    // The localizer is released while the window and its controls still exist; unloadLater then
    // clears the pointer.
    s_instance->Form_Unload();
    unloadLater(s_instance);
}

dlgPrompt::dlgPrompt() : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    platform::window::useDesignFont(this);
    setObjectName(QStringLiteral("dlgPrompt"));
    setWindowTitle(QStringLiteral("Tessivar"));
    setFixedSize(twipsToPixelsX(5430), twipsToPixelsY(1890));

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(Label1, 225, 270, 3435, 375);

    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setMaxLength(32);
    place(Text1, 225, 1410, 4970, 285);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    place(OKButton, 4095, 195, 1120, 345);

    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    // Without this, Cancel would become the default button on receiving the focus; OK stays the
    // default throughout.
    CancelButton->setAutoDefault(false);
    place(CancelButton, 4095, 675, 1120, 345);

    setTabOrder(Text1, OKButton);
    setTabOrder(OKButton, CancelButton);

    Customization = new core::ScreenCustomization(this, QStringLiteral("dlgPrompt"), core::CustomizationFormId::dlgPrompt);
    Customization->addLabel(Label1);
    Customization->addControl(Text1);
    Customization->addControl(OKButton);
    Customization->addControl(CancelButton);
    Customization->setCancelButton(CancelButton);

    // The filter sees a key before the line edit does, which lets it drop a character before it
    // appears.
    Text1->installEventFilter(this);
    connect(OKButton, &QPushButton::clicked, this, [this]() { OKButton_Click(); });
    connect(CancelButton, &QPushButton::clicked, this, [this]() { CancelButton_Click(); });
    // textChanged, unlike textEdited, is also emitted for setText, so the default text given to
    // GetInput passes this way too.
    connect(Text1, &QLineEdit::textChanged, this, [this]() { Customization->command(Text1, [this]() { Text1_Change(); }); });
}

void dlgPrompt::Form_Load() { Customization->LoadCustomResources(core::CustomizationFormId::dlgPrompt); }

void dlgPrompt::Form_Unload() { Customization->ReleaseLocalizer(); }

QString dlgPrompt::GetInput(QWidget* owner, const QString& prompt, const QString& defaultText)
{
    Label1->setText(prompt);
    // Replaces whatever the last question left in the shared window; the line edit cuts a longer
    // default to its 32 characters.
    Text1->setText(defaultText);
    winId();   // the window exists, so that its owner can be set
    platform::window::setOwner(this, owner);
    ui::ShowModal(this);
    // Hiding the window leaves Text1 intact, so the answer can still be read here; after Cancel it
    // is empty.
    return core::TrimSpaces(Text1->text());
}

void dlgPrompt::OKButton_Click() { hide(); }

void dlgPrompt::CancelButton_Click()
{
    // The empty text is the only sign of cancelling that GetInput passes on.
    Text1->clear();
    hide();
}

// Esc, and a close requested by the system, answer like Cancel.
void dlgPrompt::reject() { CancelButton_Click(); }

void dlgPrompt::Text1_KeyPress(int16_t& KeyAscii)
{
    // A comma or a percent sign cannot be part of the answer.
    if (KeyAscii == 44 || KeyAscii == 37) {
        QApplication::beep();
        // Zero tells eventFilter to swallow the key.
        KeyAscii = 0;
    }
}

void dlgPrompt::Text1_Change()
{
    // Pasted text is cleaned of the characters that cannot be typed.
    const QString text = Text1->text();
    // setText below emits textChanged again and re-enters this handler; the second pass finds
    // nothing to remove and returns here, which ends the recursion. "10%,a" becomes "10a" in one
    // pass.
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('%'))) return;
    QString clean = text;
    clean.remove(QLatin1Char(',')).remove(QLatin1Char('%'));
    Text1->setText(clean);
    Text1->setCursorPosition(clean.size());
}

bool dlgPrompt::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Text1 && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        // Arrow and modifier keys carry no text and go straight on to the line edit.
        if (typed.size() == 1) {
            int16_t key = static_cast<int16_t>(typed.at(0).unicode());
            Text1_KeyPress(key);
            // Returning true ends the event here, so the character never reaches Text1.
            if (key == 0) return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool dlgPrompt::event(QEvent* event)
{
    // Text1 is null until the constructor has created it.
    if (event->type() == QEvent::WindowActivate && Text1) Text1->setFocus();
    return QDialog::event(event);
}

void dlgPrompt::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Done at each showing, since the shared window may have been moved during an earlier
    // question.
    centreOnScreen(this);
    Text1->setFocus();
}

// ---------------------------------------------------------------------------------------------------
// frmMultiChoice

frmMultiChoice& frmMultiChoice::instance()
{
    if (!s_instance) s_instance = new frmMultiChoice;
    return *s_instance;
}

bool frmMultiChoice::isLoaded() { return !s_instance.isNull(); }

void frmMultiChoice::Unload() { unloadLater(s_instance); }

frmMultiChoice::frmMultiChoice()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    platform::window::useDesignFont(this);
    setObjectName(QStringLiteral("frmMultiChoice"));
    setWindowTitle(QStringLiteral("Your title goes here"));
    setFixedSize(twipsToPixelsX(5100), twipsToPixelsY(1470));

    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    place(Picture1, 180, 270, 525, 525);
    const int side = twipsToPixelsX(525);
    // The icon comes from the current style, asked for at the label's pixel size.
    Picture1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(side, side));

    lblPrompt = new QLabel(this);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    lblPrompt->setWordWrap(true);
    lblPrompt->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(lblPrompt, 900, 360, 3915, 420);

    // The array index is the answer that Prompt returns, while left sets the place on screen:
    // Choice1 at 750, Choice2 at 1990, Cancel at 3225.
    const struct { int left; const char* caption; } buttons[3] = {{3225, "Cancel"}, {750, "Choice1"}, {1990, "Choice2"}};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(QString::fromLatin1(buttons[i].caption), this);
        b->setObjectName(QStringLiteral("cmdbutton(%1)").arg(i));
        // Push buttons in a QDialog are auto-default unless told otherwise; with this off, none of
        // the three becomes the dialog's default.
        b->setAutoDefault(false);
        b->setDefault(false);
        place(b, buttons[i].left, 975, 1120, 345);
        cmdbutton[i] = b;
        // i is captured by value, so each button keeps its own index after the loop has moved on.
        connect(b, &QPushButton::clicked, this, [this, i]() { cmdbutton_Click(static_cast<int16_t>(i)); });
    }
    setTabOrder(cmdbutton[1], cmdbutton[0]);
    setTabOrder(cmdbutton[0], cmdbutton[2]);
}

int16_t frmMultiChoice::Prompt(const QString& message, const QString& choice1, const QString& choice2, const QString& title)
{
    // The window is reused, so without this reset a question that ends before any button is
    // pressed would return the previous answer.
    m_Answer = 0;
    core::IgnoreErrors([&] {
        cmdbutton[1]->setText(choice1);
        cmdbutton[2]->setText(choice2);
        lblPrompt->setText(message);
        setWindowTitle(title.isEmpty() ? ui::applicationTitle() : title);
        ui::ShowModal(this);
    });
    return m_Answer;
}

void frmMultiChoice::cmdbutton_Click(int16_t Index)
{
    // Index is 0, 1 or 2 from the button's place in cmdbutton and is returned by Prompt unchanged.
    m_Answer = Index;
    hide();
}

void frmMultiChoice::closeEvent(QCloseEvent* event)
{
    // The close box counts as Cancel; the window is only hidden and serves the next question.
    m_Answer = 0;
    hide();
    event->accept();
}

// No button is the cancel button: Esc does nothing.
void frmMultiChoice::keyPressEvent(QKeyEvent* event)
{
    // QDialog would answer Esc with reject(), so the key is consumed before the base class sees
    // it; other keys go on to QDialog.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmMultiChoice::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    centreOnScreen(this);
}
