/*
 * Sends each box, save dialog, modal window and popup menu either to the current BoxScript or to
 * the real Qt widget. The entry functions describe the box in a BoxRecord and pass it to the
 * script, whose take methods log it and then answer from a handler, a queue or a default; with no
 * script installed, Qt's modal loop runs. The current script, the application title and the
 * pointer value are function-local statics shared by the whole process.
 */
#include "platform/ui/Ui.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace ui {

namespace {
QString& titleStorage()
{
    static QString title = QStringLiteral("Tessivar");
    return title;
}
BoxScript*& currentScript()
{
    static BoxScript* script = nullptr;
    return script;
}
int& pointerValue()
{
    static int value = vbDefault;
    return value;
}

// The first button of a style: what a script answers when it was told nothing.
int firstButton(int style)
{
    switch (buttonsOf(style)) {
    case vbOKCancel: return vbOK;
    case vbAbortRetryIgnore: return vbAbort;
    case vbYesNoCancel:
    case vbYesNo: return vbYes;
    case vbRetryCancel: return vbRetry;
    // vbOKOnly and the unassigned button values 6 and 7 end here, as they do in runMessageBox.
    default: return vbOK;
    }
}

QString withTitle(const QString& title) { return title.isEmpty() ? applicationTitle() : title; }

// Turns "Text (*.txt)|*.txt|All (*.*)|*.*" into Qt's "Text (*.txt);;All (*.*)".
QString qtFilter(const QString& filter)
{
    // Without a bar the filter is taken to be in Qt's style already.
    if (!filter.contains(QLatin1Char('|'))) return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Parts are read as label and pattern pairs; a last label without a pattern is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString label = parts[i];
        const QString pattern = parts[i + 1];
        // Qt takes the patterns from the parentheses, separated by spaces, so "Images|*.bmp;*.jpg"
        // becomes "Images (*.bmp *.jpg)". A label that already holds a parenthesis stays as it is
        // and its pattern part is not used.
        if (!label.contains(QLatin1Char('('))) label += QStringLiteral(" (") + QString(pattern).replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')');
        out << label;
    }
    return out.join(QStringLiteral(";;"));
}

int runMessageBox(const QString& text, int style, const QString& title)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(title);
    box.setText(text);
    switch (iconOf(style)) {
    case vbCritical: box.setIcon(QMessageBox::Critical); break;
    case vbQuestion: box.setIcon(QMessageBox::Question); break;
    case vbExclamation: box.setIcon(QMessageBox::Warning); break;
    case vbInformation: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    // Pairs each Qt button with its answer. The button set, the default button and the answer
    // lookup all read this table, so its order must follow the style's button order, whatever
    // order Qt lays the buttons out in.
    struct B { QMessageBox::StandardButton button; int answer; };
    QVector<B> buttons;
    switch (buttonsOf(style)) {
    case vbOKCancel: buttons = {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}}; break;
    case vbAbortRetryIgnore: buttons = {{QMessageBox::Abort, vbAbort}, {QMessageBox::Retry, vbRetry}, {QMessageBox::Ignore, vbIgnore}}; break;
    case vbYesNoCancel: buttons = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}}; break;
    case vbYesNo: buttons = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}}; break;
    case vbRetryCancel: buttons = {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}}; break;
    default: buttons = {{QMessageBox::Ok, vbOK}}; break;
    }
    QMessageBox::StandardButtons all;
    for (const auto& b : buttons) all |= b.button;
    box.setStandardButtons(all);
    // For example vbYesNo | vbExclamation | vbDefaultButton2 is 308: 308 & 7 is 4, the Yes and No
    // buttons; 308 & 0x70 is 48, the warning icon; bit 256 gives index 1, the No button.
    const int defaultIndex = (style & vbDefaultButton3) ? 2 : (style & vbDefaultButton2) ? 1 : 0;
    // An index beyond the table, such as vbDefaultButton2 on a box with OK alone, leaves the
    // default to Qt.
    if (defaultIndex < buttons.size()) box.setDefaultButton(buttons[defaultIndex].button);
    // The pointer shows an arrow while the operator answers, then comes back.
    const int pointer = MousePointer();
    // The override cursor covers the whole application, so an hourglass left in place would also
    // show over the box.
    if (pointer != vbDefault) SetMousePointer(vbDefault);
    const int pressed = box.exec();
    if (pointer != vbDefault) SetMousePointer(pointer);
    for (const auto& b : buttons)
        if (b.button == pressed) return b.answer;
    // Closed with the window's close box: the cancel answer where there is one.
    for (const auto& b : buttons)
        if (b.answer == vbCancel) return vbCancel;
    return buttons.first().answer;
}
} // namespace

QString applicationTitle() { return titleStorage(); }
void setApplicationTitle(const QString& title) { titleStorage() = title; }

int MsgBox(const QString& text, int style, const QString& title)
{
    // The title is settled before the branch, so a script records the title an operator would see.
    const QString t = withTitle(title);
    if (BoxScript* s = BoxScript::current()) {
        BoxRecord r;
        r.kind = BoxRecord::Message;
        r.text = text;
        r.style = style;
        r.title = t;
        return s->takeMessage(r);
    }
    return runMessageBox(text, style, t);
}

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText)
{
    const QString t = withTitle(title);
    if (BoxScript* s = BoxScript::current()) {
        BoxRecord r;
        r.kind = BoxRecord::Input;
        r.text = prompt;
        r.title = t;
        return s->takeInput(r, defaultText);
    }
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), t, prompt, QLineEdit::Normal, defaultText, &ok);
    // A cancel and a blank field that was confirmed both give a text for which isEmpty is true.
    return ok ? text : QString();
}

SaveFileResult ShowSaveFileDialog(const SaveFileRequest& request, QWidget* owner)
{
    if (BoxScript* s = BoxScript::current()) {
        BoxRecord r;
        r.kind = BoxRecord::SaveFile;
        r.text = request.fileName;
        r.title = request.title;
        SaveFileResult result = s->takeSaveFile(r);
        // The overwrite question is ours, so scripts see it like any box.
        if (result.ok && request.confirmOverwrite && QFileInfo::exists(result.path)) {
            // With no handler and no queued answer a script replies Yes here, since it falls back
            // to the first button and not to the box's default, No.
            const int answer = MsgBox(QFileInfo(result.path).fileName() + QStringLiteral(" already exists.\nDo you want to replace it?"),
                                      vbYesNo | vbExclamation | vbDefaultButton2, request.title);
            if (answer != vbYes) return SaveFileResult{false, true, {}, {}};
        }
        return result;
    }
    QFileDialog dialog(owner ? owner : QApplication::activeWindow(), request.title, request.initialDir, qtFilter(request.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt adds the suffix to a name typed without one, so the checks below work on the final path.
    if (!request.defaultExt.isEmpty()) dialog.setDefaultSuffix(request.defaultExt);
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
    // Qt's own overwrite prompt is switched off because MsgBox asks further down; otherwise the
    // operator would be asked twice.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (dialog.exec() != QDialog::Accepted) return SaveFileResult{false, true, {}, {}};
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        return SaveFileResult{false, false, {}, QStringLiteral("No file name was chosen.")};
    const QString path = files.first();
    const QFileInfo dir(QFileInfo(path).absolutePath());
    // The folder is checked before the overwrite question, so nobody is asked to replace a file in
    // a folder that cannot be written. This result is neither ok nor cancelled and carries the
    // error text.
    if (!dir.exists() || !dir.isWritable())
        return SaveFileResult{false, false, {}, QStringLiteral("The folder ") + dir.absoluteFilePath() + QStringLiteral(" cannot be written.")};
    if (request.confirmOverwrite && QFileInfo::exists(path)) {
        const int answer = MsgBox(QFileInfo(path).fileName() + QStringLiteral(" already exists.\nDo you want to replace it?"),
                                  vbYesNo | vbExclamation | vbDefaultButton2, request.title);
        // Declining counts as a cancel; the dialog is not shown again for another name.
        if (answer != vbYes) return SaveFileResult{false, true, {}, {}};
    }
    return SaveFileResult{true, false, path, {}};
}

int ShowModal(QDialog* dialog)
{
    if (!dialog) return QDialog::Rejected;
    if (BoxScript* s = BoxScript::current()) {
        BoxRecord r;
        r.kind = BoxRecord::Modal;
        r.title = dialog->windowTitle();
        // The class name stands in for a missing objectName, so that a record still tells which
        // dialog was run.
        r.dialogName = dialog->objectName().isEmpty() ? QString::fromLatin1(dialog->metaObject()->className()) : dialog->objectName();
        int result = 0;
        // takeModal answers true in every case, so exec is not reached while a script is
        // installed.
        if (s->takeModal(r, dialog, result)) return result;
    }
    return dialog->exec();
}

QAction* PopupMenu(QMenu* menu)
{
    if (!menu) return nullptr;
    if (BoxScript* s = BoxScript::current()) {
        BoxRecord r;
        r.kind = BoxRecord::Popup;
        r.title = menu->title();
        r.dialogName = menu->objectName();
        // As on screen, only a shown and enabled item can be chosen, and choosing it triggers it.
        QAction* chosen = s->takePopup(r, menu);
        if (!chosen || !chosen->isVisible() || !chosen->isEnabled()) return nullptr;
        // QMenu::exec triggers the chosen action by itself; the scripted path has to do it here so
        // that callers find the same effect either way.
        chosen->trigger();
        return chosen;
    }
    return menu->exec(QCursor::pos());
}

int MousePointer() { return pointerValue(); }

void SetMousePointer(int value)
{
    int& current = pointerValue();
    // Setting the same value again must not push a second override cursor, because one later reset
    // removes just one.
    if (current == value) return;
    if (qApp) {
        // Qt keeps override cursors on a stack. The old one is popped before the new one is
        // pushed, so this function holds at most one entry: going from 11 to 1 removes the wait
        // cursor and then adds the arrow.
        if (current != vbDefault) QApplication::restoreOverrideCursor();
        if (value == vbHourglass) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        else if (value != vbDefault) QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    }
    current = value;
}

QTimer* SingleShot(int ms, QObject* context, std::function<void()> fn)
{
    // As a child of context the timer dies with it, and fn is then not called. The returned
    // pointer is valid only until the timer has fired and been deleted; stopping it earlier keeps
    // fn from running.
    auto* timer = new QTimer(context);
    timer->setSingleShot(true);
    timer->setInterval(ms);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, fn = std::move(fn)]() {
        fn();
        // The timer is still emitting timeout at this point, so its deletion is left to the event
        // loop.
        timer->deleteLater();
    });
    timer->start();
    return timer;
}

// ---- BoxScript ----
BoxScript::BoxScript() : previous_(currentScript()) { currentScript() = this; }
// Puts back the script that was current at construction, so nested scripts must end in reverse
// order. Were the outer one to end first, the inner one would later restore a pointer to a
// destroyed script.
BoxScript::~BoxScript() { currentScript() = previous_; }
BoxScript* BoxScript::current() { return currentScript(); }

QVector<BoxRecord> BoxScript::messages() const
{
    QVector<BoxRecord> out;
    for (const auto& r : records_)
        if (r.kind == BoxRecord::Message) out << r;
    return out;
}

QStringList BoxScript::texts() const
{
    QStringList out;
    for (const auto& r : records_)
        if (r.kind == BoxRecord::Message) out << r.text;
    return out;
}

int BoxScript::takeMessage(const BoxRecord& r)
{
    // Recorded before the handler runs, so a handler that looks at records() finds the present box
    // last.
    records_.append(r);
    if (onMessage) {
        const int a = onMessage(r);
        // An override leaves the queue untouched for the next box; 0 or less falls through to the
        // queue and then to the style's first button.
        if (a > 0) return a;
    }
    // The queued number is returned as it is, without a check that the style has such a button.
    if (!answers_.isEmpty()) return answers_.takeFirst();
    return firstButton(r.style);
}

QString BoxScript::takeInput(const BoxRecord& r, const QString& def)
{
    records_.append(r);
    if (!inputs_.isEmpty()) return inputs_.takeFirst();
    return def;
}

SaveFileResult BoxScript::takeSaveFile(const BoxRecord& r)
{
    records_.append(r);
    if (!saveFiles_.isEmpty()) return saveFiles_.takeFirst();
    // An empty queue reads as the operator cancelling, not as a failure, so no error text is set.
    return SaveFileResult{false, true, {}, {}};
}

bool BoxScript::takeModal(const BoxRecord& r, QDialog* dialog, int& result)
{
    records_.append(r);
    // A test never waits on a modal loop: without a handler the dialog is dismissed.
    result = onModal ? onModal(dialog) : 0;
    return true;
}

QAction* BoxScript::takePopup(const BoxRecord& r, QMenu* menu)
{
    records_.append(r);
    // The handler should only return the item: PopupMenu checks that it is visible and enabled and
    // then triggers it, so triggering it here as well would run its action twice.
    return onPopup ? onPopup(menu) : nullptr;
}

} // namespace ui
