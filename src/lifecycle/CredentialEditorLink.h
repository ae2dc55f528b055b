#pragma once
// How the credential editor's dialogs hold the editor that opened them: the editor's named answers
// together with a guarded pointer to its window, so that a dialog still loaded after the editor has gone
// answers nobody instead of calling into a destroyed window.
#include "credential/CredentialEditorCallbacks.h"

#include <QPointer>
#include <QWidget>

namespace lifecycle {

class CredentialEditorLink {
public:
    void set(CredentialEditorCallbacks* editor)
    {
        editor_ = editor;
        window_ = editor ? editor->hwnd() : nullptr;
    }
    void reset() { set(nullptr); }
    // The editor while its window lives; null before it is set and after the editor has gone.
    CredentialEditorCallbacks* get() const { return window_ ? editor_ : nullptr; }
    QWidget* window() const { return window_.data(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    CredentialEditorCallbacks* editor_ = nullptr;
    QPointer<QWidget> window_;
};

} // namespace lifecycle
