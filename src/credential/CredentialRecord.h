#pragma once
// One UserCredentials row as the credential editor holds it: the credential's own settings and the
// settings the host keeps about it, and the editor's two app-wide copies of the pair, the row as read
// and the row as built for a save.
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cstdint>

namespace credential {

// A text of exactly `width` characters: cut when longer, filled with blanks when shorter.
QString FitText(const QString& text, int width);

inline constexpr int KPCodeWidth = 16;
inline constexpr int VorkaCodeWidth = 17;

struct CredentialRecord {
    int32_t CredentialId = 0;
    uint8_t KPCodeLength = 0;
    uint8_t DuressDigit = 0;
    QString KPCode = FitText({}, KPCodeWidth);
    QString VorkaCode = FitText({}, VorkaCodeWidth);
    uint8_t Count = 0;           // the shown count; for Absentee Limiting the stored count less one
    uint8_t LimitingRule = 0;    // 0 No Limit, 1 Day, 2 Use, 3 Absentee
    int32_t fReservedFlag0_2 = 0;
    int32_t fGlobalize = 0;
    uint8_t IDF = 0;
    int32_t fCardField = 0;
    int32_t fDeactivated = 0;
    int32_t fAutoDelete = 0;
    int32_t fAlertUser = 0;
    int32_t fTagUser = 0;
    uint8_t TwoPersonRule = 0;
    int32_t fSNUXEnabled = 0;
    int32_t fScrambleNormal = 0;
    int32_t fReservedFlag2_5 = 0;
    int32_t fPBExecutiveOverride = 0;
    int32_t fOwner = 0;
    int32_t fReservedFlag3_2 = 0;
    int32_t fReservedFlag3_3 = 0;
    int32_t fDormant = 0;
    int32_t fReservedFlag3_5 = 0;
    int32_t fReservedFlag3_6 = 0;
    int32_t fReservedFlag3_7 = 0;
    uint8_t SecurityLevel = 0;   // a ThreatLevels.ThreatID
    uint8_t PBZone = 0;
};

struct CredentialHostRecord {
    int32_t HostUserId = 0;
    int16_t HostCardType = 0;
    QString HostCardStamp;
    QString HostCardData;
    int32_t HostBadgeTemplate = 0;
    QDateTime HostActivationDate;
    QDateTime HostExpirationDate;
    int16_t HostExpirationUDF = 0;
    bool HostExpirationUsed = false;
    int16_t HostExpirationFunction = 0;   // 0 Disable, 1 Delete From Controllers, 2 Move to DG, 3 Disable and Unassign
    int32_t HostExpirationGAZ = 0;
    bool HostIsActivated = false;
    bool HostExpirationTaskCompleted = false;
    QString HostDescription;
    int16_t HostIssueNumber = 0;
    QString HostStatusComment;
    int16_t HostActivationInterval = 0;
    QString HostActivationOffset;
    int16_t HostExpirationInterval = 0;
    QString HostExpirationOffset;
    bool IsLinked = false;
    int32_t LinkedTemplateId = 0;
    bool LinkNew = false;
    bool PrintControlEnable = false;
    int16_t PrintControlCount = 0;
    int16_t PrintControlAttempts = 0;
    int16_t PrintControlMax = 0;
    bool PrintControlConfirmation = false;
    bool IssueControlEnable = false;
    int16_t IssueControlCount = 0;
    int16_t IssueControlMax = 0;
};

struct CredentialPair {
    CredentialRecord Record;
    CredentialHostRecord Host;
};

// The row as read at the opening (and, for the governed settings, at a reload from the linked template).
CredentialPair& LoadedCredential();
// The row as built from the editor's controls for a save.
CredentialPair& EditedCredential();

// The load conversions of a column value. A Null number, or a value outside the field's range, is an
// unexpected error of the load (94 Invalid use of Null, 6 Overflow); a Null text is the empty text.
uint8_t ToByte(const QVariant& v);
int16_t ToInteger(const QVariant& v);
int32_t ToLong(const QVariant& v);
bool ToBoolean(const QVariant& v);
int32_t ToFlag(const QVariant& v);   // the absolute value: a bit read as -1 gives 1
QString ToText(const QVariant& v);

} // namespace credential
