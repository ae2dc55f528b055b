#pragma once
// One badge of a print run and its state. A plain record with a read and a write accessor per property
// and no behaviour: the badge print status dialog fills it, drives the engine with it and writes the
// counters back. It depends on nothing but the editor's callbacks, so the dialog that fills it can use it.
#include "credential/CredentialEditorCallbacks.h"

#include <QString>
#include <cstdint>

namespace typelib {

enum TSPrintStatus : int32_t {
    TSPS_Error = -1,             // not printed (start state of a print run; unconfirmed)
    TSPS_CONFIRM = 0,            // printed; the operator still has to confirm it came out right
    TSPS_SUCCESS = 1,            // printed (and confirmed where that is required)
    TSPS_MAXCOUNTEXCEEDED = 2,   // refused: the print count reached its maximum
    TSPS_Preview = 3,            // previewed only (start state of a preview run)
};

class TSPrintJobEntry {
public:
    static constexpr const char* ClassId = "{4B0F7E52-1C3A-4D8E-9A61-7F2C5D0B9E13}";
    static constexpr const char* InterfaceId = "{9E2D4A17-6B85-4C3F-8E0A-2D7B1F6C4A58}";

    // Accessors in interface order.
    CredentialEditorCallbacks* CallBackParent() const { return callBackParent_; }
    void setCallBackParent(CredentialEditorCallbacks* parent) { callBackParent_ = parent; }
    int32_t Id() const { return id_; }
    void setId(int32_t v) { id_ = v; }
    QString Description() const { return description_; }
    void setDescription(const QString& v) { description_ = v; }
    QString AssignedTo() const { return assignedTo_; }
    void setAssignedTo(const QString& v) { assignedTo_ = v; }
    bool PrintControlEnabled() const { return printControlEnabled_; }
    void setPrintControlEnabled(bool v) { printControlEnabled_ = v; }
    int16_t CurrentPrintCount() const { return currentPrintCount_; }
    int16_t CurrentPrintAttempts() const { return currentPrintAttempts_; }
    void setCurrentPrintCount(int16_t v) { currentPrintCount_ = v; }
    void setCurrentPrintAttempts(int16_t v) { currentPrintAttempts_ = v; }
    int16_t MaxPrintCount() const { return maxPrintCount_; }
    void setMaxPrintCount(int16_t v) { maxPrintCount_ = v; }
    bool ConfirmationRequired() const { return confirmationRequired_; }
    void setConfirmationRequired(bool v) { confirmationRequired_ = v; }
    TSPrintStatus PrintStatus() const { return printStatus_; }
    void setPrintStatus(TSPrintStatus v) { printStatus_ = v; }

private:
    // No initialisation beyond the zero values: an entry never filled reads TSPS_CONFIRM (0).
    CredentialEditorCallbacks* callBackParent_ = nullptr;
    int32_t id_ = 0;
    QString description_, assignedTo_;
    bool printControlEnabled_ = false;
    int16_t currentPrintCount_ = 0, currentPrintAttempts_ = 0, maxPrintCount_ = 0;
    bool confirmationRequired_ = false;
    TSPrintStatus printStatus_ = TSPS_CONFIRM;
};

} // namespace typelib
