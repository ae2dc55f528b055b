#pragma once
// Operator boxes, input boxes, file dialogs, modal windows, the screen's mouse pointer and one-shot timers,
// all through one service. Production shows the real Qt dialogs; tests install a BoxScript that records
// every box and answers it, so that no test waits on a modal loop.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class QWidget;
class QDialog;
class QObject;
class QTimer;
class QMenu;
class QAction;

namespace ui {

// The original's message box styles, combined with |.
enum MsgBoxStyle : int {
    vbOKOnly = 0, vbOKCancel = 1, vbAbortRetryIgnore = 2, vbYesNoCancel = 3, vbYesNo = 4, vbRetryCancel = 5,
    vbCritical = 16, vbQuestion = 32, vbExclamation = 48, vbInformation = 64,
    vbDefaultButton1 = 0, vbDefaultButton2 = 256, vbDefaultButton3 = 512,
    vbApplicationModal = 0, vbSystemModal = 4096
};
// Answers.
enum MsgBoxResult : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

inline int buttonsOf(int style) { return style & 7; }
inline int iconOf(int style) { return style & 0x70; }

// The application's title, used where a box is titled with it.
QString applicationTitle();
void setApplicationTitle(const QString& title);

// Shows a box; answers the button pressed. An empty title shows the application's title.
int MsgBox(const QString& text, int style = vbOKOnly, const QString& title = {});

// Input box: answers the text, or an empty text when cancelled (as the original does).
QString InputBox(const QString& prompt, const QString& title = {}, const QString& defaultText = {});

// Save-as dialog. Answers the chosen path; `cancelled` tells a cancel from a failure.
struct SaveFileRequest {
    QString title;
    QString initialDir;
    QString fileName;
    QString filter;        // "Text (*.txt)|*.txt|All (*.*)|*.*" style, or Qt style
    QString defaultExt;
    bool confirmOverwrite = true;
};
struct SaveFileResult {
    bool ok = false;        // a path was chosen
    bool cancelled = false; // the operator cancelled (not a failure)
    QString path;
    QString error;          // the failure, when neither ok nor cancelled
};
SaveFileResult ShowSaveFileDialog(const SaveFileRequest& request, QWidget* owner = nullptr);

// Runs a dialog modally and answers its result code. Scripts may answer instead of running it.
int ShowModal(QDialog* dialog);

// Pops the menu up at the pointer and answers the item chosen, which has been triggered; null when the
// menu was dismissed. Scripts choose instead.
QAction* PopupMenu(QMenu* menu);

// The screen's mouse pointer, as the original's Screen.MousePointer: 0 default, 11 hourglass.
enum MousePointerValue : int { vbDefault = 0, vbArrow = 1, vbHourglass = 11 };
int MousePointer();
void SetMousePointer(int value);

// Restores the pointer on every exit of a scope.
class MousePointerGuard {
public:
    explicit MousePointerGuard(int value = vbHourglass) : previous_(MousePointer()) { SetMousePointer(value); }
    ~MousePointerGuard() { SetMousePointer(previous_); }
    MousePointerGuard(const MousePointerGuard&) = delete;
    MousePointerGuard& operator=(const MousePointerGuard&) = delete;
private:
    int previous_;
};

// A one-shot timer owned by `context`: fires once after `ms`, unless context is destroyed first.
QTimer* SingleShot(int ms, QObject* context, std::function<void()> fn);

// ---- Scripting, for tests ----
struct BoxRecord {
    enum Kind { Message, Input, SaveFile, Modal, Popup } kind = Message;
    QString text;     // message text, or the prompt
    int style = 0;    // message box style
    QString title;
    QString dialogName; // Modal: the dialog's objectName or class name; Popup: the menu's objectName
};

class BoxScript {
public:
    BoxScript();   // installs itself; the previous script (or none) comes back on destruction
    ~BoxScript();
    BoxScript(const BoxScript&) = delete;
    BoxScript& operator=(const BoxScript&) = delete;

    // Queued answers, taken in order; when the queue is empty: OK / Yes for the first button,
    // the default text for input boxes, a cancel for save dialogs, and Rejected (0) for a modal dialog
    // unless a modal handler is set.
    void answer(int msgBoxResult) { answers_.append(msgBoxResult); }
    void answerInput(const QString& text) { inputs_.append(text); }
    void answerSaveFile(const SaveFileResult& r) { saveFiles_.append(r); }
    // Handles a modal dialog: gets the dialog, answers its result (it may set the dialog's fields first).
    std::function<int(QDialog*)> onModal;
    // Called for every message box before its answer is taken; may return an answer (>0) to override.
    std::function<int(const BoxRecord&)> onMessage;
    // Chooses an item of a popup menu as the operator would (the menu's items are set as shown);
    // without a handler, or when it answers null, the menu is dismissed.
    std::function<QAction*(QMenu*)> onPopup;

    const QVector<BoxRecord>& records() const { return records_; }
    QVector<BoxRecord> messages() const;     // only the message boxes
    QStringList texts() const;               // texts of the message boxes, in order
    void clear() { records_.clear(); }

    // Internal: used by the service.
    int takeMessage(const BoxRecord& r);
    QString takeInput(const BoxRecord& r, const QString& def);
    SaveFileResult takeSaveFile(const BoxRecord& r);
    bool takeModal(const BoxRecord& r, QDialog* dialog, int& result);
    QAction* takePopup(const BoxRecord& r, QMenu* menu);

    static BoxScript* current();
private:
    BoxScript* previous_;
    QVector<BoxRecord> records_;
    QVector<int> answers_;
    QVector<QString> inputs_;
    QVector<SaveFileResult> saveFiles_;
};

} // namespace ui
