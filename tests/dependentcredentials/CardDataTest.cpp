// Card data made of a person's field values: lengths, unchanged data, refusals of the card format and of
// the code check, and the VORKA code generation of the credential editor.
#include "DependentCredentialsFixture.h"

#include "person/UdfDependentCredentials.h"

namespace {

using Pairs = QVector<std::pair<int32_t, int32_t>>;

// The tests give a person field values and credentials, run the recomputation inside a
// transaction, and compare the stored card data and code, the commands for the controllers, the
// boxes and the log. The pass takes credentials whose card data starts with <UDF>, joins the
// values of their mapped fields and derives the code from the result. A credential whose new data
// is refused keeps its old data, and the pass goes on to the next. Its last argument is 0 for all
// of the person's credentials or the id of one. The last two tests call the joining and the code
// generation directly.
class CardDataTest : public DependentCredentialsFixture {};

TEST_F(CardDataTest, JoinedValuesOfEightToSixteenCharactersGiveNewCardDataAndTheOthersAreSkipped)
{
    // The values have 7, 8, 8 and 9 characters. Alone or joined they give lengths of 7, 8, 16 and
    // 17, so both limits are tested from either side.
    setValue(3, QStringLiteral("1234567"));
    setValue(4, QStringLiteral("12345678"));
    setValue(6, QStringLiteral("87654321"));
    setValue(7, QStringLiteral("123456789"));
    // In id order: a value too short comes first, so the pass must go on past it.
    const int32_t seven = addCredential({.cardData = QStringLiteral("<UDF>old"), .vorka = QStringLiteral("00000001"), .mapped = {3}});
    const int32_t eight = addCredential({.cardData = QStringLiteral("<UDF>old"), .vorka = QStringLiteral("00000002"), .mapped = {4}});
    // Mapping order, not field order.
    const int32_t sixteen = addCredential({.cardData = QStringLiteral("<UDF>"), .vorka = QStringLiteral("00000003"),
                                           .mapped = {6, 4}, .controllers = {3}});
    const int32_t seventeen = addCredential({.cardData = QStringLiteral("<UDF>old"), .vorka = QStringLiteral("00000004"),
                                             .mapped = {4, 7}});
    // The fields give what is already stored, so this one must cause no command and no log entry.
    const int32_t unchanged = addCredential({.cardData = QStringLiteral("<UDF>87654321"), .vorka = QStringLiteral("87654321"),
                                             .mapped = {6}});
    // Card data without the mark, or none, are the operator's own.
    const int32_t plain = addCredential({.cardData = QStringLiteral("12345678"), .vorka = QStringLiteral("00000005"), .mapped = {4}});
    const int32_t none = addCredential({.cardData = QString(), .vorka = QStringLiteral("00000006"), .mapped = {4}});

    PersonLogger logger;
    inTransaction([&] { mPublic::UpdateUDFDependentCredentials(logger, kPerson, false, 0); });

    // Where new data is accepted, the code is the card data without the mark. The refused,
    // unchanged and unmarked credentials keep both columns.
    struct Expected { int32_t id; const char* cardData; const char* vorka; } expected[] = {
        {seven, "<UDF>old", "00000001"},
        {eight, "<UDF>12345678", "12345678"},
        {sixteen, "<UDF>8765432112345678", "8765432112345678"},
        {seventeen, "<UDF>old", "00000004"},
        {unchanged, "<UDF>87654321", "87654321"},
        {plain, "12345678", "00000005"},
        {none, "", "00000006"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.id);
        EXPECT_EQ(column(e.id, "HostCardData").toString(), QString::fromUtf8(e.cardData));
        EXPECT_EQ(column(e.id, "VorkaCode").toString(), QString::fromUtf8(e.vorka));
    }
    // Only the two changed credentials are sent, once for each controller they are on: eight on 1
    // and 2, sixteen on 3 alone.
    EXPECT_EQ(replaced(), (Pairs{{1, eight}, {2, eight}, {3, sixteen}}));

    const QString tooLong = QStringLiteral("UDF generated card data that is not 8 to 16 characters long.\r\nDependent Credential ID (%1)"
                                           " not downloaded.");
    // One box for each refused length, in id order. The short and the long value share the same
    // text.
    EXPECT_EQ(boxTexts(), (QStringList{tooLong.arg(seven), tooLong.arg(seventeen)}));
    for (const auto& box : boxes.messages()) {
        EXPECT_EQ(box.title, QStringLiteral("Card Data Error"));
        EXPECT_EQ(box.style, ui::vbExclamation);
    }
    // A changed credential leaves two entries, one for the card data and one for the code. The
    // skipped ones leave none.
    EXPECT_EQ(entries(logger), (QStringList{"CardData changed from '<UDF>old' to '<UDF>12345678'", "VORKA value changed",
                                            "CardData changed from '<UDF>' to '<UDF>8765432112345678'", "VORKA value changed"}));
    for (const auto& item : logger.Cache()) EXPECT_EQ(item.Reason(), QStringLiteral("UDF dependent credential change"));
}

TEST_F(CardDataTest, ACodeTheFormatOrTheCheckRefusesLeavesThatCredentialAloneAndThePassGoesOn)
{
    setValue(4, QStringLiteral("12345678"));
    setValue(6, QStringLiteral("87654321"));
    // Eight characters, so the length is accepted and the refusal has to come from the card
    // format.
    setValue(8, QStringLiteral("AB-CD-EF"));
    // Another person's credential holds the code that field 6 gives.
    addPerson(6);
    // Belongs to another person, which shows that the check for a code in use looks beyond the
    // person being updated.
    addCredential({.owner = 6, .cardData = QStringLiteral("87654321"), .vorka = QStringLiteral("87654321")});

    const int32_t formatRefuses = addCredential({.cardData = QStringLiteral("<UDF>old"), .cardType = 28,   // two digits at most
                                                 .vorka = QStringLiteral("00000001"), .mapped = {4}});
    const int32_t noDigits = addCredential({.cardData = QStringLiteral("<UDF>old"), .vorka = QStringLiteral("00000002"), .mapped = {8}});
    const int32_t taken = addCredential({.cardData = QStringLiteral("<UDF>old"), .vorka = QStringLiteral("00000003"), .mapped = {6}});
    // Made last, so it has the highest id and is reached only if the pass goes on after three
    // refusals.
    const int32_t accepted = addCredential({.cardData = QStringLiteral("<UDF>old"), .vorka = QStringLiteral("00000004"),
                                            .mapped = {4}, .controllers = {7}});

    PersonLogger logger;
    inTransaction([&] { mPublic::UpdateUDFDependentCredentials(logger, kPerson, false, 0); });

    for (int32_t id : {formatRefuses, noDigits, taken}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(column(id, "HostCardData").toString(), QStringLiteral("<UDF>old"));
    }
    // The new code was formed before it was found to be in use; neither it nor the card data may
    // have been stored.
    EXPECT_EQ(column(taken, "VorkaCode").toString(), QStringLiteral("00000003"));
    EXPECT_EQ(column(accepted, "HostCardData").toString(), QStringLiteral("<UDF>12345678"));
    EXPECT_EQ(replaced(), (Pairs{{7, accepted}}));

    const QString invalid = QStringLiteral("UDF data generated invalid VORKA data for Credential ID (%1)\r\nCredential not downloaded.");
    // Both refusals by the format share one text, while a code already in use is named in a text
    // of its own.
    EXPECT_EQ(boxTexts(), (QStringList{invalid.arg(formatRefuses), invalid.arg(noDigits),
                                       QStringLiteral("UDF generated VORKA Code for dependent Credential ID (%1):\r\n"
                                                      "The VORKA code 87654321 is already used by another credential.\r\n"
                                                      "Credential not downloaded.").arg(taken)}));
    EXPECT_EQ(entries(logger).size(), 2);   // the accepted credential's two entries only
}

TEST_F(CardDataTest, OneCredentialNamedByItsIdIsTheOnlyOneRecomputed)
{
    setValue(4, QStringLiteral("12345678"));
    setValue(6, QStringLiteral("87654321"));
    const int32_t other = addCredential({.cardData = QStringLiteral("<UDF>old"), .vorka = QStringLiteral("00000001"), .mapped = {4}});
    const int32_t named = addCredential({.cardData = QStringLiteral("<UDF>old"), .vorka = QStringLiteral("00000002"), .mapped = {6}});
    // Named with another owner: not this person's, so nothing.
    addPerson(6);
    // Field 4 of kPerson has a usable value, so this credential would change if the id alone
    // decided. Owner and id must both match.
    const int32_t foreign = addCredential({.owner = 6, .cardData = QStringLiteral("<UDF>old"), .vorka = {}, .mapped = {4}});

    PersonLogger logger;
    inTransaction([&] {
        mPublic::UpdateUDFDependentCredentials(logger, kPerson, false, named);
        mPublic::UpdateUDFDependentCredentials(logger, kPerson, false, foreign);
    });
    EXPECT_EQ(column(named, "HostCardData").toString(), QStringLiteral("<UDF>87654321"));
    EXPECT_EQ(column(other, "HostCardData").toString(), QStringLiteral("<UDF>old"));
    EXPECT_EQ(column(foreign, "HostCardData").toString(), QStringLiteral("<UDF>old"));
    // Two commands for the named credential on its two controllers, and none from the call with
    // the foreign one.
    EXPECT_EQ(replaced(), (Pairs{{1, named}, {2, named}}));
}

TEST_F(CardDataTest, TheJoinedValuesFollowTheMappingAndAMissingValueAddsNothing)
{
    setValue(3, QStringLiteral("ab"));
    setValue(5, QStringLiteral("cd"));
    // The mapping order 5, 3, 9 gives "cd", "ab" and an empty value, so the result is "cdab" and
    // not the field order's "abcd".
    const int32_t id = addCredential({.cardData = {}, .vorka = {}, .mapped = {5, 3, 9}});   // field 9 holds ""
    // Adds a fourth mapping by hand, to a field for which the person has no value row at all, as
    // opposed to field 9 with its empty one.
    exec(QStringLiteral("insert into TSCancatenatedUDFCardData (CredentialID, UDFNumber, OrderIndex) values (?, 40, 4)"), {id});
    EXPECT_EQ(mPublic::FetchConcatenatedCredentialUDFValuesByUser(kPerson, id), QStringLiteral("cdab"));   // 40: no row
    // A credential without mappings gives an empty string, as does an unknown person below.
    EXPECT_EQ(mPublic::FetchConcatenatedCredentialUDFValuesByUser(kPerson, addCredential({})), QString());
    EXPECT_EQ(mPublic::FetchConcatenatedCredentialUDFValuesByUser(99, id), QString());   // no such person
    // The joined value is only four characters long, yet there is no box: the length is judged by
    // the pass, not by the joining.
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(CardDataTest, TheEditorsGenerationRefusesAFormatsRefusalAndACodeAnotherCredentialHolds)
{
    // Card data 4711 gives the code 00004711, the number filled up with zeros to eight digits.
    // This row holds that code for the cases below.
    const int32_t holder = addCredential({.cardData = QStringLiteral("4711"), .vorka = QStringLiteral("00004711")});
    // Holds the code that 9999 gives, but as a template, so it must not block another credential.
    addCredential({.cardData = {}, .vorka = QStringLiteral("00009999"), .isTemplate = true});
    struct Case {
        const char* name;
        // 0 stands for a credential not yet stored. With the holder's id its own row is left out
        // of the search, so 4711 is accepted there and refused for 0.
        int32_t credentialId;
        const char* cardData;
        int16_t format;
        bool expected;
        const char* code;       // when accepted
        const char* box;        // when refused
    } cases[] = {
        {"accepted", 0, "123", kDecimal16, true, "00000123", nullptr},
        {"its own code", holder, "4711", kDecimal16, true, "00004711", nullptr},
        {"a template's code does not count", 0, "9999", kDecimal16, true, "00009999", nullptr},
        {"one other holder", 0, "4711", kDecimal16, false, nullptr, "Another credential already holds this VORKA code."},
        {"the format refuses", 0, "123", 28, false, nullptr, "The card data does not fit the chosen card format."},
        {"an unknown format", 0, "123", 0, false, nullptr, "The card data does not fit the chosen card format."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        // A starting text that no case expects, so an accepted case passes only if the call has
        // really written the code.
        QString code = QStringLiteral("as before");
        EXPECT_EQ(mPublic::GenerateVorkaCode(c.credentialId, QString::fromUtf8(c.cardData), 2, c.format, code), c.expected);
        if (c.expected) {
            EXPECT_EQ(code, QString::fromUtf8(c.code));
            EXPECT_TRUE(boxTexts().isEmpty());
        } else {
            // An ASSERT, because the lines below read the first message and must not run without
            // one.
            ASSERT_EQ(boxes.messages().size(), 1);
            EXPECT_EQ(boxes.messages()[0].text, QString::fromUtf8(c.box));
            EXPECT_EQ(boxes.messages()[0].title, QStringLiteral("Card Data Error"));
            EXPECT_EQ(boxes.messages()[0].style, ui::vbExclamation);
        }
    }
}

} // namespace
