#pragma once
// New credentials made from a credential template without opening the editor (batch enrolment).
#include "core/Dates.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace mPublic {

// Creates one unassigned credential from the template with the given codes and works out its relative
// activation and expiration dates. The new CredentialId, or -1 when an error was reported; the stored
// procedure may also answer 0, which callers treat as a failure like any result below 1.
int32_t AutoAddCredentialFromIDF2Template(int32_t TemplateId, const QString& VorkaCode, const QString& CardData,
                                          const QString& CardRef);

// Credentials made one after another from one template inside one open transaction (a batch of cards).
// What each credential takes from the template and the credential's own work after it depends on (its
// dates and their rules, its activation, its name) is read once, when the copier is made, and the
// template row is held against changes until the transaction ends, so that reading stays true for
// every credential made. A template that cannot be read so leaves each credential to
// AutoAddCredentialFromIDF2Template.
class TemplateCopier {
public:
    explicit TemplateCopier(int32_t TemplateId);
    int32_t templateId() const { return m_TemplateId; }
    // As AutoAddCredentialFromIDF2Template, and stores the same credential.
    int32_t Add(const QString& VorkaCode, const QString& CardData, const QString& CardRef);
    // The template's description, which is also each new credential's; nothing when it was not read
    // (or is null), and the caller looks it up as before.
    const std::optional<QString>& name() const { return m_Name; }

private:
    int32_t m_TemplateId = 0;
    bool m_Known = false;
    std::optional<QString> m_Name;
    struct Settings {
        bool expirationUsed = false;
        int16_t expirationFunction = 0;
        bool taskCompleted = false;
        bool deactivated = false;
        bool activated = false;
    } m_Settings;
    CredentialDates m_Dates;
};

} // namespace mPublic
