#pragma once
// What the two credential search dialogs (find, and find and assign) have in common: four search
// options each with its box (or none), the enrolment reader filling the VORKA box, the key filters, the
// result list with its editing and answers, sorting, the minimum size and the unload. Each dialog gives
// its options, its layout and its search.
#include "credential/CredentialEditorParent.h"

#include <QDialog>
#include <QVariantList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
namespace controls { class ListView; }
namespace core { class ScreenCustomization; }
namespace hostapi { class EnrollmentStation; }

namespace credentialops {

class CredentialSearchDialog : public QDialog, public CredentialEditorParent {
public:
    std::array<QRadioButton*, 4> optFindMethod{};
    QLineEdit* txtCardNumber = nullptr;
    QLineEdit* txtVorkaCode = nullptr;
    QLineEdit* txtPINCode = nullptr;
    QLabel* Label2 = nullptr;
    std::array<QLabel*, 2> SSPanel1{};
    controls::ListView* lvwCredentials = nullptr;
    QPushButton* cmdOk = nullptr;       // "&Find"
    QPushButton* cmdHelp = nullptr;
    QPushButton* cmdCancel = nullptr;   // "Close"
    std::shared_ptr<hostapi::EnrollmentStation> EnrollmentStation1;
    core::ScreenCustomization* Customization = nullptr;

    // A search's condition on UserCredentials, with its values bound in order.
    struct Condition {
        QString sql;
        QVariantList values;
    };
    // The statement a search runs for its condition.
    static QString ResultStatement(const Condition& condition);

    // The option chosen (0 to 3).
    int chosenOption() const;
    void optFindMethod_Click(int Index);

    // CredentialEditorParent: the editor's answers.
    void SetAppBusy(bool) override {}
    QWidget* hwnd() override { return this; }

protected:
    struct Limits {
        int vorkaKeys = 16;   // keys other than Backspace refused once this many characters lie outside the selection
        int pinKeys = 0;      // likewise for the PIN box; 0 no limit
        bool pinDigitsOnly = false;
    };
    CredentialSearchDialog(const QString& name, const QString& windowName, int32_t formId, const Limits& limits);

    // The box of an option; null for an option without one.
    virtual QLineEdit* boxOf(int option) const;
    // The common part of the load: customisation, captions, minimum size.
    void loadCommon();
    // The common part of the unload: the reader closed, customisation ended.
    void unloadCommon();
    void registerControls(std::initializer_list<QWidget*> controls, std::initializer_list<QWidget*> labels);

    // The reader's events and the port store; errors go to the error frame.
    void EnrollmentStation1_CardData(const QString& code);
    void EnrollmentStation1_PortAddressChanged(int16_t port);

    // One search under the frame `frameName`: `where` gives the condition on UserCredentials (values bound)
    // and whether rows need the person-group check; the rows are appended and counted (in 32 bits, so a
    // search may list more than 32,767). After an error the rows so far stay and are counted.
    int32_t listCredentials(const QString& frameName, const std::function<Condition()>& where, bool checkAccess);

    // Closing the window (Close, Escape, the close box) unloads it.
    virtual void unloadThis() = 0;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

    // Right-aligns the buttons with the list after the list has been sized, keeping the minimum size.
    void layoutResults(std::initializer_list<QPushButton*> buttons);
    bool keptAtMinimum();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    virtual void Form_Resize() = 0;

    QString windowName_;
    int32_t formId_;
    Limits limits_;
    int minWidth_ = 0, minHeight_ = 0;   // pixels: the size at the end of the load
    bool loaded_ = false;
};

} // namespace credentialops
