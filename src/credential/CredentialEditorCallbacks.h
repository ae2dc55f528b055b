#pragma once
// The credential editor's named answers. The editor's own dialogs (expiration date, card data from
// user-defined fields, function definition, badge print status) answer through these rather than
// through Callback, so each dialog can be driven by the editor or, in tests, by a recording stand-in.
#include <QString>
#include <cstdint>

class QWidget;

class CredentialEditorCallbacks {
public:
    virtual ~CredentialEditorCallbacks() = default;

    // The editor's window: the owner of the dialogs it opens while they are loaded.
    virtual QWidget* hwnd() = 0;

    // A left-out interval is 0 and a left-out offset or time "".
    virtual void ExpirationDateCallback(const QString& expirationDate, int16_t udfIndex,
                                        const QString& udfDescription, int16_t interval,
                                        const QString& offsetOrTime) = 0;

    // The first two arguments are passed by reference and never changed by the editor.
    virtual void UDFMappingCallback(int16_t& numudfsMapped, QString& summary, const QString& reason) = 0;

    // Passed by reference and never changed by the editor.
    virtual void Callback_DefineFunction(bool& formCanceled, bool& isNew) = 0;

    virtual void TSPrintObjectCallback(int32_t credentialId, bool printSuccess, int currentPrintCount,
                                       int currentPrintAttempts) = 0;
};
