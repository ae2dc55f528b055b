/*
 * Stands in for the credential editor and keeps what each callback was given, so a test can
 * compare the answers afterwards. Each callback appends one record to its own list, in order of
 * arrival, and nothing here empties the lists, so a test clears them between steps. Two switches
 * change the plain recording: failNextPrint makes one print answer throw, and onDefineFunction
 * runs test code inside the callback. The records copy their values, so they stay as they were at
 * the moment of the call.
 */
#pragma once
// A credential editor that records the named answers its dialogs give it. Its window is a hidden widget,
// so a dialog that holds the editor learns when it has gone.
#include "credential/CredentialEditorCallbacks.h"
#include "platform/ComError.h"

#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>
#include <ostream>

class RecordingEditor : public CredentialEditorCallbacks {
public:
    // One UDFMappingCallback answer. Count, summary and reason all take part in the comparison, so
    // a right mapping sent for the wrong reason still fails a test.
    struct Mapping {
        int16_t count = 0;
        QString summary, reason;
        bool operator==(const Mapping& o) const { return count == o.count && summary == o.summary && reason == o.reason; }
        // GoogleTest finds this by argument-dependent lookup and prints readable values instead of
        // raw bytes when a comparison fails.
        friend void PrintTo(const Mapping& m, std::ostream* os)
        {
            *os << "{" << m.count << ", \"" << m.summary.toStdString() << "\", " << m.reason.toStdString() << "}";
        }
    };
    struct DefineFunction {
        bool formCanceled = false, isNew = false;
        bool operator==(const DefineFunction& o) const { return formCanceled == o.formCanceled && isNew == o.isNew; }
        friend void PrintTo(const DefineFunction& d, std::ostream* os)
        {
            *os << "{canceled " << d.formCanceled << ", new " << d.isNew << "}";
        }
    };
    // One ExpirationDateCallback answer; the 16-bit index and interval are widened to int, which
    // loses nothing.
    struct Expiration {
        QString expirationDate;
        int udfIndex = 0;
        QString udfDescription;
        int interval = 0;
        QString offsetOrTime;
        bool operator==(const Expiration& o) const
        {
            return expirationDate == o.expirationDate && udfIndex == o.udfIndex && udfDescription == o.udfDescription &&
                   interval == o.interval && offsetOrTime == o.offsetOrTime;
        }
        friend void PrintTo(const Expiration& e, std::ostream* os)
        {
            *os << "{\"" << e.expirationDate.toStdString() << "\", " << e.udfIndex << ", \""
                << e.udfDescription.toStdString() << "\", " << e.interval << ", \"" << e.offsetOrTime.toStdString()
                << "\"}";
        }
    };
    // One print answer that got through. It has no equality operator, so tests compare its members
    // one by one.
    struct PrintOutcome {
        int32_t credentialId = 0;
        bool printSuccess = false;
        int count = 0, attempts = 0;
    };

    RecordingEditor() : window_(std::make_unique<QWidget>()) {}
    QWidget* hwnd() override { return window_.get(); }
    // The editor's window goes, as when the editor is unloaded.
    void destroyWindow() { window_.reset(); }

    void ExpirationDateCallback(const QString& expirationDate, int16_t udfIndex, const QString& udfDescription,
                                int16_t interval, const QString& offsetOrTime) override
    {
        expirations.append({expirationDate, udfIndex, udfDescription, interval, offsetOrTime});
    }
    // The count and summary arrive by reference, but they are only read here, so the caller finds
    // its variables unchanged.
    void UDFMappingCallback(int16_t& numudfsMapped, QString& summary, const QString& reason) override
    {
        mappings.append({numudfsMapped, summary, reason});
    }
    void Callback_DefineFunction(bool& formCanceled, bool& isNew) override
    {
        // Recorded first, so the entry is there even if the handler throws. The handler gets the
        // flags by value and cannot change the caller's variables.
        defineFunctions.append({formCanceled, isNew});
        if (onDefineFunction) onDefineFunction(formCanceled, isNew);
    }
    void TSPrintObjectCallback(int32_t credentialId, bool printSuccess, int currentPrintCount, int currentPrintAttempts) override
    {
        if (failNextPrint) {
            // Cleared before the throw, so exactly one answer fails and a retry is recorded
            // normally. The failed answer leaves no entry in outcomes.
            failNextPrint = false;
            throw platform::ComError(-2147352567, QStringLiteral("The editor is busy"), QStringLiteral("frmCredential"));
        }
        outcomes.append({credentialId, printSuccess, currentPrintCount, currentPrintAttempts});
    }

    QVector<Mapping> mappings;
    QVector<DefineFunction> defineFunctions;
    QVector<Expiration> expirations;
    QVector<PrintOutcome> outcomes;
    // The next print answer fails, as an editor busy with something else may.
    bool failNextPrint = false;
    // Acts inside the answer, as the editor does (enabling itself, clearing AppBusy).
    std::function<void(bool formCanceled, bool isNew)> onDefineFunction;

private:
    // Null after destroyWindow, and hwnd() then returns null while the editor object itself lives
    // on.
    std::unique_ptr<QWidget> window_;
};
