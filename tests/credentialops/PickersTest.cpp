// The shared pickers and the card-format library behind the card-format picker.
#include "CredentialOpsFixture.h"

#include "credentialops/CredentialPickers.h"
#include "credentialops/IDFStrings.h"
#include "hostapi/CardFormats.h"
#include "hostapi/OutsideObjects.h"
#include "support/ComponentHelpers.h"

#include <QComboBox>

namespace {

using PickersTest = CredentialOpsFixture;

// Reads a combo back as the list of its texts in index order, so one comparison covers content,
// order and number of entries.
QStringList entries(const QComboBox& combo)
{
    QStringList out;
    for (int i = 0; i < combo.count(); ++i) out << combo.itemText(i);
    return out;
}

TEST_F(PickersTest, TheStatusCommentsOfferTheFixedThreeAndTheSitesOwnButNoReservedText)
{
    // The first case shows where the filter stops: "<reserved" is dropped in any case, even with
    // more text or without the closing bracket, while a plain "reserved" is an ordinary comment
    // and stays.
    struct Case {
        const char* name;
        QStringList texts3050;   // 3050 to 3056
        QStringList expected;
    } cases[] = {
        {"reserved in any case, empty skipped",
         {"Replaced", "<RESERVED>", "<Reserved for later>", "", "reserved", "<reServed", "Found"},
         {"Lost", "Stolen", "Damaged", "Replaced", "reserved", "Found"}},
        {"all reserved", {"<reserved>", "<reserved>", "<reserved>", "<reserved>", "<reserved>", "<reserved>", "<reserved>"},
         {"Lost", "Stolen", "Damaged"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 7; ++i)
            exec(QStringLiteral("update ResourceStrings set DefaultValue = ? where ResourceID = ?"), {c.texts3050[i], 3050 + i});
        QComboBox combo;
        combo.setEditable(true);
        // An entry from before must be gone after loading; this picker is cleared first, unlike
        // the card-format picker, which appends.
        combo.addItem(QStringLiteral("left over"));
        mPublic::LoadStatusCommentCombo(combo);
        EXPECT_EQ(entries(combo), c.expected);
        EXPECT_EQ(combo.currentIndex(), 0);
    }

    // 656 to 658 stay even when their texts are empty.
    exec(QStringLiteral("update ResourceStrings set DefaultValue = '' where ResourceID = 657"));
    // The last case above left all seven site texts reserved, so only the fixed three remain here.
    // Another case added at the end would change this result.
    QComboBox combo;
    mPublic::LoadStatusCommentCombo(combo);
    EXPECT_EQ(entries(combo), (QStringList{"Lost", "", "Damaged"}));
}

TEST_F(PickersTest, TheTypePickerListsTheEightNamesByCodeWithKeypadCodeOnlySelected)
{
    mPublic::LoadIDFStrings();
    QComboBox combo;
    mPublic::LoadIDFCombo(combo);
    ASSERT_EQ(combo.count(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(combo.itemData(i).toInt(), i);
        EXPECT_EQ(combo.itemText(i), mPublic::GetIDFString(int16_t(i)));
    }
    // Index and code are equal in this combo, so index 1 is also code 1.
    EXPECT_EQ(combo.currentIndex(), 1);
}

TEST_F(PickersTest, TheCardFormatPickerAppendsEveryFormatWithItsNumber)
{
    QComboBox combo;
    combo.addItem(QStringLiteral("(none)"), 0);
    mPublic::InitCardFormatCombo(combo);
    auto library = hostapi::CreateObject<hostapi::Lumet32>();
    const int n = library->lmt_GetNumberOfFormats();
    ASSERT_GE(n, 43);
    // The entry already present stays at index 0 with number 0. Formats count from 1, so each
    // format's index is also its number.
    ASSERT_EQ(combo.count(), n + 1);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("(none)"));
    for (int i = 1; i <= n; ++i) {
        EXPECT_EQ(combo.itemData(i).toInt(), i);
        EXPECT_FALSE(combo.itemText(i).isEmpty());
        EXPECT_LT(combo.itemText(i).size(), 40);
    }
    EXPECT_EQ(combo.itemText(43), QStringLiteral("Smart card serial number"));
    // removeDuplicates returns how many texts it removed; 0 means that no two formats share a
    // name.
    EXPECT_EQ(entries(combo).mid(1).removeDuplicates(), 0);
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(PickersTest, TheCardFormatLibraryTurnsCardDataIntoVorkaCodes)
{
    auto library = hostapi::CreateObject<hostapi::Lumet32>();
    // Status 0 is success, 1 an unknown format, 2 input without digits, 3 a wrong number of fields
    // and 4 a value too large. In format 1, 12345 is doubled to 24690 to make room for the last
    // parity bit. Its low twelve bits hold four ones, so odd parity sets that bit: 24691. The
    // upper twelve hold two, so the leading even parity bit stays 0. Format 44 is expected to be
    // unknown, so adding a format with that number means changing that row.
    struct Case {
        int16_t format;
        const char* cardData;
        int16_t status;
        const char* code;
    } cases[] = {
        // 26-bit: facility 1, card 1 is 1 | 00000001 | 0000000000000001 | 0.
        {1, "1:1", 0, "33685506"},
        {1, "  001 / 0001 ", 0, "33685506"},           // any separator, leading zeros
        {1, "255-65535", 0, "33554431"},               // both parities over twelve ones
        {1, "12345", 0, "00024691"},                   // digits alone: facility 0, padded to 8
        {1, "256:1", 4, ""},                           // facility beyond 8 bits
        {1, "1:65536", 4, ""},
        {1, "1:2:3", 3, ""},
        {1, "no digits", 2, ""},
        {1, "", 2, ""},
        {2, "65535 65535", 0, "8589934591"},
        {3, "1:1", 0, "68720525314"},
        {3, "1:524288", 4, ""},                        // 19-bit card number
        {8, "1:1", 3, ""},                             // card number only: one field
        {27, "281474976710655", 0, "562949953421311"}, // the widest frame, 48 bits of card number
        {27, "281474976710656", 4, ""},
        {28, "99", 0, "00000099"},
        {28, "100", 4, ""},
        {43, "1234567890123456", 0, "1234567890123456"},
        {43, "12345678901234567", 4, ""},
        {43, "99999999999999999999999999", 4, ""},
        {0, "1", 1, ""},
        {44, "1", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 '%2'").arg(c.format).arg(c.cardData).toStdString());
        // The code is written into the caller's 16 bytes. Success keeps that length, with blanks
        // around a shorter code; a failure leaves the buffer as it was.
        QByteArray buffer(16, ' ');
        EXPECT_EQ(library->lmt_GenerateVorkaCode(c.format, buffer, QByteArray(c.cardData)), c.status);
        if (c.status == 0) {
            EXPECT_EQ(buffer.size(), 16);
            EXPECT_EQ(buffer.trimmed(), QByteArray(c.code));
        } else {
            EXPECT_EQ(buffer, QByteArray(16, ' '));
        }
    }

    // Names are cut to the buffer and ended by a NUL; an unknown format gives an empty name.
    QByteArray name(10, 'x');
    library->lmt_GetFormatString(43, 10, name);
    // Ten bytes hold nine characters and the NUL. The length is given explicitly because the
    // literal would otherwise end before its NUL.
    EXPECT_EQ(name, QByteArray("Smart car\0", 10));
    QByteArray unknown(40, 'x');
    EXPECT_NE(library->lmt_GetFormatString(99, 40, unknown), 0);
    EXPECT_EQ(unknown[0], '\0');
}

} // namespace
