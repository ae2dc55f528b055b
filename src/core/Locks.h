#pragma once
// Record locks through the host. A lock belongs to a computer, not to a window or an operator: a lock
// held from this computer counts as this computer's whoever took it, and only locks held from this
// computer are ever released from here.
#include <QString>
#include <cstdint>

namespace mPublic {

// Takes the host lock of one record. A record someone already holds is refused (False), with message
// 193 (no prefix) or 194 (prefix + holder) when showMessage is set.
bool LockComponent(int32_t componentType, int32_t rowId, bool showMessage, const QString& messagePrefix);
// Releases the lock when it is held from this computer; a lock of another computer is left alone.
void UnlockComponent(int32_t componentType, int32_t rowId);

// Credentials and credential templates lock as type 17; a lock this computer already holds is refused.
bool LockCredential(int32_t credentialId, bool isTemplate);
// Persons lock as type 16; a lock this computer already holds counts as taken.
bool LockPerson(int32_t hostUserId);
void UnlockCredential(int32_t credentialId);
void UnlockPerson(int32_t hostUserId);

} // namespace mPublic

namespace core {

// A record lock released on every exit of a scope: construct it once the lock was taken; release()
// ends it early, dismiss() keeps the lock past the scope (for an editor that holds it until it closes).
class HeldLock {
public:
    HeldLock(int32_t componentType, int32_t rowId) : type_(componentType), row_(rowId) {}
    ~HeldLock() { release(); }
    void release()
    {
        if (!held_) return;
        held_ = false;
        mPublic::UnlockComponent(type_, row_);
    }
    void dismiss() { held_ = false; }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
private:
    int32_t type_;
    int32_t row_;
    bool held_ = true;
};

} // namespace core
