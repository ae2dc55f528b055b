// The one rule of what a field value means as a number or a date.
#include "person/UdfValueCodec.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

TEST(UdfValueCodec, NumbersAreSignedDigitsWithOneDecimalSeparator)
{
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
    EXPECT_TRUE(UdfValueCodec::IsNumber(QStringLiteral("1,5")));
    EXPECT_TRUE(UdfValueCodec::IsNumber(QStringLiteral("1.5")));
    EXPECT_FALSE(UdfValueCodec::IsNumber(QStringLiteral("1,5,0")));
    QLocale::setDefault(before);
    EXPECT_FALSE(UdfValueCodec::IsNumber(QStringLiteral("1,5")));
}

TEST(UdfValueCodec, StoredDatesAreRealDaysWrittenYearMonthDay)
{
    struct Case { const char* value; QDate date; } cases[] = {
        {"2024-03-04", QDate(2024, 3, 4)}, {" 2024-03-04 ", QDate(2024, 3, 4)}, {"2024-02-29", QDate(2024, 2, 29)},
        {"2023-02-29", {}}, {"2024-13-01", {}}, {"2024-3-4", {}}, {"24-03-04", {}}, {"2024/03/04", {}},
        {"3/4/2024", {}}, {"2024-03-04 10:00", {}}, {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UdfValueCodec::ReadStoredDate(QString::fromUtf8(c.value)), c.date) << c.value;
        EXPECT_EQ(UdfValueCodec::IsStoredDate(QString::fromUtf8(c.value)), c.date.isValid()) << c.value;
    }
    EXPECT_EQ(UdfValueCodec::StoredDateText(QDate(987, 1, 2)), QStringLiteral("0987-01-02"));
    EXPECT_EQ(UdfValueCodec::StoredDateText(QDate(2024, 11, 30)), QStringLiteral("2024-11-30"));
    EXPECT_EQ(UdfValueCodec::StoredDateText(QDate()), QString());
}

TEST(UdfValueCodec, DatesInAPatternFollowThePatternNotTheLocale)
{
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
    };
    const QLocale before;
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(locale);
        for (const auto& c : cases)
            EXPECT_EQ(UdfValueCodec::ReadDateInPattern(QString::fromUtf8(c.value), QString::fromUtf8(c.pattern)), c.date)
                << c.value << " in " << c.pattern << " under " << locale.name().toStdString();
    }
    QLocale::setDefault(before);
}

} // namespace
