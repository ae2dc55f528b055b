#pragma once
// Credentials that take their card data or their expiration date from their owner's user-defined
// fields: recomputed when the person's values change or a credential gets a new owner, written back,
// logged in the caller's change log and carried to the controllers; and the VORKA code generation the
// credential editor shares with them.
//
// The writes join whatever transaction the caller has open on the shared connection. What reaches the
// host because of them (the command sets to the controllers, the scheduler's refresh) waits for its
// commit and is dropped by its rollback; the warnings wait for its end, commit or rollback, so that no
// box holds the database while the operator reads it.
#include <QString>
#include <cstdint>

namespace typelib { class DetailLogger; }

namespace mPublic {

// A credential's card data are made of field values when they begin with this mark.
inline const QString UdfCardDataMark = QStringLiteral("<UDF>");
// The joined values a card format is given are 8 to 16 characters long.
inline constexpr int MinUdfCardDataLength = 8;
inline constexpr int MaxUdfCardDataLength = 16;

// Recomputes the person's dependent credentials (CredentialId 0: all of them, else that one): first the
// expiration dates, then the card data, under the change-log reason "UDF dependent credential change".
// Force writes an expiration date again although it is unchanged.
void UpdateUDFDependentCredentials(typelib::DetailLogger& Logger, int32_t HostUserId, bool Force, int32_t CredentialId);
// Credentials (not templates) whose expiration comes from a date field: the field's date (1 January 2000
// when it holds none) when it differs from the stored one, a stored one missing counting as different,
// with the activation recomputed. A field that cannot be read leaves the credential as it is.
void UpdateDependentCredentialsUDFExpirationDate(typelib::DetailLogger& Logger, int32_t HostUserId, bool Force,
                                                 int32_t CredentialId);
// Credentials whose card data carry the mark: the joined values with a new VORKA code when they changed.
// Joined values of the wrong length, or refused by the card format or the code check, leave that
// credential as it is (with a warning) and the pass goes on with the next. Force has no effect here.
void UpdateDependentCredentialsUDFCardData(typelib::DetailLogger& Logger, int32_t HostUserId, bool Force,
                                           int32_t CredentialId);

// The person's values of the fields mapped into the credential's card data, joined in mapping order
// without separators; a missing value adds nothing.
QString FetchConcatenatedCredentialUDFValuesByUser(int32_t HostUserId, int32_t CredentialId);

// The credential editor's generation: the format's code of the card data, unless another credential holds
// it. False (after a warning) when the format refuses the data or the code is taken.
bool GenerateVorkaCode(int32_t CredentialId, const QString& CardData, int16_t IDF, int16_t CardFormat, QString& VorkaCode);
// The generation for a credential whose card data come from fields, with the host's check of the code
// against the keypad code (KPCode in its stored form). False (after a warning) when refused.
bool GenerateVorkaCodeEx(int32_t CredentialId, const QString& CardData, int16_t IDF, int16_t CardFormat,
                         QString& VorkaCode, const QString& KPCode, int16_t KPCodeLength, int16_t DuressDigit);

} // namespace mPublic
