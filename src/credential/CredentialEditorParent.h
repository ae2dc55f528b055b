#pragma once
// What the credential editor needs of the window that opened it: the answers, the busy relay and the
// window that owns the editor while it is open. A parent without a busy relay ignores it; one without
// a window leaves the editor unowned.
#include <QCursor>
#include <QString>
#include <QWidget>
#include <cstdint>

class frmPerson;

class CredentialEditorParent {
public:
    virtual ~CredentialEditorParent() = default;
    virtual void Callback(const QString& component, int32_t id, const QString& operation, const QString& data) = 0;
    virtual void SetAppBusy(bool busy) = 0;
    virtual QWidget* hwnd() { return nullptr; }

    // The window's name ("frmMainView" for the main window): the card data made of field values take
    // the values the main window's person editor shows.
    virtual QString Name()
    {
        QWidget* w = hwnd();
        return w ? w->objectName() : QString();
    }
    // The person editor panel, when this window is one that opens credentials of the person it shows:
    // the card data made of field values then take the values it shows. Null for other windows.
    virtual frmPerson* PersonEditor() { return nullptr; }

    // The mouse pointer over the parent's window: 0 default, 11 hourglass.
    virtual int MousePointer()
    {
        QWidget* w = hwnd();
        return w && w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::WaitCursor ? 11 : 0;
    }
    virtual void setMousePointer(int value)
    {
        QWidget* w = hwnd();
        if (!w) return;
        if (value == 11) w->setCursor(Qt::WaitCursor);
        else w->unsetCursor();
    }
};
