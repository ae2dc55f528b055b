// The one rule of what a field value means as a number or a date.
#include "person/UdfValueCodec.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Pins down which texts the codec takes as a number or a date, mostly with tables of inputs and
// expected results in which an empty QDate means that the text is refused. Stored dates have one
// fixed form, dates in a pattern follow that pattern under any of the tried locales, and the
// person editor's dates follow the default locale. That default is shared by the whole process, so
// the tests that change it keep the former one and put it back at the end.
TEST(UdfValueCodec, NumbersAreSignedDigitsWithOneDecimalSeparator)
{
    // Outer blanks are ignored, and one digit on either side of the separator is enough: "7." and
    // ".25" pass, "." does not. Exponents, hexadecimal and thousands separators are refused,
    // although common number parsers take some of them.
    struct Case { const char* value; bool number; } cases[] = {
        {"12", true}, {" 12 ", true}, {"-3", true}, {"+0.5", true}, {"7.", true}, {".25", true}, {"0042", true},
        {"", false}, {"  ", false}, {"-", false}, {".", false}, {"12abc", false}, {"1.2.3", false}, {"1e3", false},
        {"1,000", false}, {"$5", false}, {"1 2", false}, {"--1", false}, {"0x10", false},
    };
    for (const auto& c : cases) EXPECT_EQ(UdfValueCodec::IsNumber(QString::fromUtf8(c.value)), c.number) << c.value;
}

TEST(UdfValueCodec, TheWorkstationsDecimalCommaIsANumberToo)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // These checks are EXPECTs, which carry on after a failure, so the line that restores the
    // locale is still reached.
    EXPECT_TRUE(UdfValueCodec::IsNumber(QStringLiteral("1,5")));
    EXPECT_TRUE(UdfValueCodec::IsNumber(QStringLiteral("1.5")));
    EXPECT_FALSE(UdfValueCodec::IsNumber(QStringLiteral("1,5,0")));
    QLocale::setDefault(before);
    // This holds only if the test program's own default locale does not use a decimal comma.
    EXPECT_FALSE(UdfValueCodec::IsNumber(QStringLiteral("1,5")));
}

TEST(UdfValueCodec, StoredDatesAreRealDaysWrittenYearMonthDay)
{
    // The widths are exact, so "2024-3-4" is refused, while outer blanks are allowed. The day must
    // also exist: 29 February passes in 2024 and fails in 2023.
    struct Case { const char* value; QDate date; } cases[] = {
        {"2024-03-04", QDate(2024, 3, 4)}, {" 2024-03-04 ", QDate(2024, 3, 4)}, {"2024-02-29", QDate(2024, 2, 29)},
        {"2023-02-29", {}}, {"2024-13-01", {}}, {"2024-3-4", {}}, {"24-03-04", {}}, {"2024/03/04", {}},
        {"3/4/2024", {}}, {"2024-03-04 10:00", {}}, {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UdfValueCodec::ReadStoredDate(QString::fromUtf8(c.value)), c.date) << c.value;
        // Both functions run over the same table, so the yes-or-no answer cannot drift from what
        // the reader accepts.
        EXPECT_EQ(UdfValueCodec::IsStoredDate(QString::fromUtf8(c.value)), c.date.isValid()) << c.value;
    }
    // The year is padded to four digits, because the reader refuses shorter ones.
    EXPECT_EQ(UdfValueCodec::StoredDateText(QDate(987, 1, 2)), QStringLiteral("0987-01-02"));
    EXPECT_EQ(UdfValueCodec::StoredDateText(QDate(2024, 11, 30)), QStringLiteral("2024-11-30"));
    // No date is written as an empty text, which in turn reads back as no date.
    EXPECT_EQ(UdfValueCodec::StoredDateText(QDate()), QString());
}

TEST(UdfValueCodec, DatesInAPatternFollowThePatternNotTheLocale)
{
    // Letter case in the pattern does not matter, so "mm" is the month here, not minutes as in
    // Qt's own formats. The pattern sets the order but not the padding: "3/4/2024" is 4 March
    // under "M/d/yyyy" and 3 April under "dd/MM/yyyy", with or without leading zeros.
    struct Case { const char* value; const char* pattern; QDate date; } cases[] = {
        {"3/4/2024", "M/d/yyyy", QDate(2024, 3, 4)},
        {"03/04/2024", "M/d/yyyy", QDate(2024, 3, 4)},
        {"03/04/2024", "mm/dd/yyyy", QDate(2024, 3, 4)},
        {"3/4/2024", "dd/MM/yyyy", QDate(2024, 4, 3)},
        {"04.03.2024", "dd.mm.yyyy", QDate(2024, 3, 4)},
        {"4.3.2024", "DD.MM.YYYY", QDate(2024, 3, 4)},
        {"13/1/2024", "M/d/yyyy", {}},
        {"2/30/2024", "M/d/yyyy", {}},
        {"2024-03-04", "M/d/yyyy", {}},
        {"tomorrow", "M/d/yyyy", {}},
        {"3/4/2024", "", {}},
        // A two-digit year: 00 to 49 in this century, 50 to 99 in the last.
        {"1/2/28", "M/d/yy", QDate(2028, 1, 2)},
        {"1/2/75", "M/d/yy", QDate(1975, 1, 2)},
        {"1/2/28", "d/M/yy", QDate(2028, 2, 1)},
        {"31.12.49", "dd.MM.yy", QDate(2049, 12, 31)},
        {"1.1.50", "dd.MM.yy", QDate(1950, 1, 1)},
        // Only a day the stored form can hold: a year of one to four digits, no sign.
        {"3/4/-2024", "M/d/yyyy", {}},
    };
    const QLocale before;
    // The whole table runs under two locales that differ in order and separator, so a reader that
    // consulted the locale would fail in one of them.
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(locale);
        for (const auto& c : cases)
            EXPECT_EQ(UdfValueCodec::ReadDateInPattern(QString::fromUtf8(c.value), QString::fromUtf8(c.pattern)), c.date)
                << c.value << " in " << c.pattern << " under " << locale.name().toStdString();
    }
    QLocale::setDefault(before);
}

TEST(UdfValueCodec, ThePersonEditorsDatesFollowTheWorkstationAndReadBackAsShown)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates), uk(QLocale::English, QLocale::UnitedKingdom),
        de(QLocale::German, QLocale::Germany);
    // The locale decides the order of day and month, while the separator may differ from its own
    // as long as both are the same: " 07-04-2011 " reads as 4 July in the US. A year has two or
    // four digits here, so "7/4/211" is refused.
    struct Case { QLocale locale; const char* value; QDate date; } cases[] = {
        {us, "7/4/2011", QDate(2011, 7, 4)},
        {uk, "7/4/2011", QDate(2011, 4, 7)},
        {de, "7.4.11", QDate(2011, 4, 7)},
        {us, "2011-07-04", QDate(2011, 7, 4)},    // the stored form reads everywhere
        {de, "2011-07-04", QDate(2011, 7, 4)},
        {us, "1/2/28", QDate(2028, 1, 2)},        // two-digit years: 1950 to 2049
        {us, "1/2/49", QDate(2049, 1, 2)},
        {us, "1/2/50", QDate(1950, 1, 2)},
        {us, "1/2/75", QDate(1975, 1, 2)},
        {uk, "1/2/28", QDate(2028, 2, 1)},
        {us, "12/31/1925", QDate(1925, 12, 31)},
        {us, " 07-04-2011 ", QDate(2011, 7, 4)},
        {us, "7/4-2011", {}},                     // two different separators
        {us, "13/4/2011", {}},
        {uk, "31/2/2011", {}},
        {us, "7/4/211", {}},
        {us, "7/4", {}},
        {us, "soon", {}},
        {us, "12/31/-2024", {}},                  // no year the stored form cannot hold
        {uk, "31/12/-0001", {}},
        {de, "31.12.-2024", {}},
        {QLocale::c(), "19 Apr 2015", QDate(2015, 4, 19)},   // the shown form with the month's name
    };
    const QLocale before;
    for (const auto& c : cases) {
        QLocale::setDefault(c.locale);
        EXPECT_EQ(UdfValueCodec::ReadLocalDate(QString::fromUtf8(c.value)), c.date)
            << c.value << " under " << c.locale.name().toStdString();
    }
    // Shown with two-digit day and month and the whole year, and read back as the same day.
    struct Shown { QLocale locale; const char* text; } shown[] = {{us, "07/04/1925"}, {uk, "04/07/1925"}, {de, "04.07.1925"},
                                                                  {QLocale::c(), "04 Jul 1925"}};
    // The year 1925 is chosen with care for the round trip: shown as "25" it would read back as
    // 2025, so the comparison fails unless the whole year is written.
    for (const auto& s : shown) {
        QLocale::setDefault(s.locale);
        EXPECT_EQ(UdfValueCodec::LocalDateText(QDate(1925, 7, 4)), QString::fromUtf8(s.text)) << s.locale.name().toStdString();
        EXPECT_EQ(UdfValueCodec::ReadLocalDate(UdfValueCodec::LocalDateText(QDate(1925, 7, 4))), QDate(1925, 7, 4));
    }
    QLocale::setDefault(before);
}

} // namespace
