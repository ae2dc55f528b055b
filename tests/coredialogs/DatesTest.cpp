// Date patterns, the fixed date texts and the relative-time shortcuts.
#include "CoreDialogsFixture.h"

#include "core/Dates.h"
#include "platform/controls/ListView.h"

#include <QComboBox>
#include <QDateTimeEdit>

using namespace coredialogs_test;

namespace {

// Checks the date functions of mPublic: the patterns built from the host's format, the fixed date
// texts, the rules that move a date, and the shortcut table that names such rules. A rule is an
// interval number with an offset text, and the known ones count from the program's clock, so tests
// fix that with setNow first. Shortcut tests insert rows, load them into the shared table and then
// read its slots, so a changed row shows only after another load. Failures appear as boxes naming
// the procedure, and tests clear these between steps to see each report alone.
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); }

class Dates : public HostedTest {
protected:
    // Takes QVariants so that a test can store a null in a column. Index is quoted because it is a
    // keyword in SQLite; on PostgreSQL the quotes also make the name case-sensitive.
    void addShortcut(const QVariant& index, const QVariant& interval, const QVariant& offset, const QVariant& display)
    {
        connection->Execute(QStringLiteral("insert into TSCredentialRelativetimes (\"Index\", Interval, OffsetOrTime, Display) values (?, ?, ?, ?)"),
                            {index, interval, offset, display});
    }
    // Returns the new row's id from the insert itself. An interval of 0 with an empty offset
    // stands for a fixed date without a rule, and the expiration is always marked as used.
    int32_t addCredential(const QDateTime& activation, int activationInterval, const QString& activationOffset,
                          const QDateTime& expiration, int expirationInterval, const QString& expirationOffset)
    {
        return connection
            ->ExecuteScalar(QStringLiteral("insert into UserCredentials (HostUserId, HostActivationDate, HostActivationInterval, "
                                           "HostActivationOffset, HostExpirationDate, HostExpirationUsed, HostExpirationInterval, "
                                           "HostExpirationOffset) values (-1, ?, ?, ?, ?, 1, ?, ?) returning CredentialId"),
                            {activation, activationInterval, activationOffset, expiration, expirationInterval, expirationOffset})
            .toInt();
    }
    // Activation comes first and expiration second, the order in which the tests build their
    // expected pairs.
    std::pair<QDateTime, QDateTime> credentialDates(int32_t id)
    {
        auto rs = connection->Execute(QStringLiteral("select HostActivationDate, HostExpirationDate from UserCredentials where CredentialId = ?"), {id});
        return {rs.Fields(0).toDateTime(), rs.Fields(1).toDateTime()};
    }
    struct Slot { int16_t interval; QString name, offset, display; };
    // Gathers the four output arguments of GetRelativeTimeShortcutInfo. The call must also set the
    // interval for a number outside the table, where the tests expect -1.
    Slot slot(int16_t n)
    {
        Slot s;
        mPublic::GetRelativeTimeShortcutInfo(n, s.interval, s.name, s.offset, s.display);
        return s;
    }
};

} // namespace

TEST_F(Dates, PatternFollowsHostFormatAndClock)
{
    auto hostObject = std::make_shared<TestHost>(connectionString(), options.settings);
    // Replaces the host that GetDateFormat asks, so that clockSetting decides the answer. The
    // fixture's own host is put back after the loop.
    core::g_NTConnection = hostObject;
    // Only a value that reads as the number 1 gives the 24-hour clock, whether it comes as 1, 1.0,
    // "1" or " 1 "; 0 and 2 do not. The two patterns differ only on the 12-hour clock: vb writes
    // minutes as nn with AM/PM, picker as mm with tt. The odd capitals in "mm/DD/YYYY" come out as
    // MM/dd/yyyy.
    struct Case { const char* hostFormat; std::optional<QVariant> setting; const char* vb; const char* picker; } cases[] = {
        {"MM/dd/yyyy", QVariant(1), "MM/dd/yyyy HH:mm", "MM/dd/yyyy HH:mm"},
        {"MM/dd/yyyy", QVariant(0), "MM/dd/yyyy hh:nn AM/PM", "MM/dd/yyyy hh:mm tt"},
        {"mm/DD/YYYY", QVariant(QStringLiteral("1")), "MM/dd/yyyy HH:mm", "MM/dd/yyyy HH:mm"},
        {"dd.MM.yyyy", QVariant(QStringLiteral(" 1 ")), "dd.MM.yyyy HH:mm", "dd.MM.yyyy HH:mm"},
        {"d-MMM-yy", QVariant(1.0), "d-MMM-yy HH:mm", "d-MMM-yy HH:mm"},
        {"d-MMM-yy", QVariant(2), "d-MMM-yy hh:nn AM/PM", "d-MMM-yy hh:mm tt"},
        // A setting that is missing, or not a number, is the 12-hour clock and shows no error.
        {"M/d/yyyy", QVariant(), "M/d/yyyy hh:nn AM/PM", "M/d/yyyy hh:mm tt"},
        {"M/d/yyyy", QVariant(QString()), "M/d/yyyy hh:nn AM/PM", "M/d/yyyy hh:mm tt"},
        {"M/d/yyyy", QVariant(QStringLiteral("yes")), "M/d/yyyy hh:nn AM/PM", "M/d/yyyy hh:mm tt"},
    };
    for (const auto& c : cases) {
        hostObject->settings().dateFormat = QString::fromLatin1(c.hostFormat);
        hostObject->clockSetting = c.setting;
        EXPECT_EQ(mPublic::GetDateFormat(true), QString::fromLatin1(c.vb)) << c.hostFormat << " " << c.setting->toString().toStdString();
        EXPECT_EQ(mPublic::GetDateFormat(false), QString::fromLatin1(c.picker)) << c.hostFormat;
    }
    EXPECT_TRUE(boxes.records().isEmpty());

    // The host's own answer for a 24-hour workstation.
    core::g_NTConnection = host;
    host->settings().use24HourTime = true;
    host->settings().dateFormat = QStringLiteral("M/d/yyyy");
    EXPECT_EQ(mPublic::GetDateFormat(false), QStringLiteral("M/d/yyyy HH:mm"));
    // Both 12-hour spellings end in the same Qt pattern: tt and AM/PM become AP, and nn becomes
    // mm, since Qt writes minutes with m.
    EXPECT_EQ(core::ToQtDateTimeFormat(QStringLiteral("MM/dd/yyyy hh:mm tt")), QStringLiteral("MM/dd/yyyy hh:mm AP"));
    EXPECT_EQ(core::ToQtDateTimeFormat(QStringLiteral("MM/dd/yyyy hh:nn AM/PM")), QStringLiteral("MM/dd/yyyy hh:mm AP"));
}

TEST_F(Dates, FixedTextsUnderMonthFirstAndDayFirstLocales)
{
    // USDate stays month first in each locale and takes only the separator from it, so German
    // gives 03.05.2010 for 5 March. The other text follows the locale's own order and year length,
    // which is why the British one has four digits.
    struct Case { QLocale locale; const char* us; const char* shortTwoDigit; } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "03/05/2010", "03/05/10"},
        {QLocale(QLocale::German, QLocale::Germany), "03.05.2010", "05.03.10"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "03/05/2010", "05/03/2010"},
    };
    for (const auto& c : cases) {
        QLocale::setDefault(c.locale);
        // Day and month are both below 13 and differ, so a swap would give another valid date and
        // show up in the text.
        const QDateTime march5 = at(2010, 3, 5, 17, 45);
        EXPECT_EQ(mPublic::USDate(march5), QString::fromLatin1(c.us)) << c.locale.name().toStdString();
        EXPECT_EQ(mPublic::MyFormatDateLocaleAware(march5), QString::fromLatin1(c.shortTwoDigit)) << c.locale.name().toStdString();
        // This text must stay year-month-day whatever the locale, so the expected value is not
        // part of the table.
        EXPECT_EQ(mPublic::LocalDateToUniversalDateString(at(2011, 7, 9)), QStringLiteral("2011-07-09"));
        EXPECT_EQ(mPublic::LocalDateToUniversalDateString(march5), QStringLiteral("2010-03-05"));
    }
    EXPECT_TRUE(boxes.records().isEmpty());

    // No date at all is reported and gives empty text.
    EXPECT_EQ(mPublic::USDate(QDateTime()), QString());
    // The list holds one name, so exactly one report is expected.
    EXPECT_EQ(reportedProcedures(boxes), QStringList{QStringLiteral("mPublic.USDate")});
}

TEST_F(Dates, RulesAcrossMonthAndYearEnds)
{
    // Interval 1 is a time of day, 2 days, 3 weeks, 4 months and 5 years. Months and years keep
    // the day where they can and otherwise take the last one: 31 December 2011 plus 2 months is 29
    // February 2012. A negative offset goes back, so 31 January minus 31 days is 31 December.
    // Interval 1 stays on the current day even if the time has passed: at 23:30, "00:05" gives
    // five past midnight of that same day.
    struct Case { QDateTime now; int16_t interval; const char* offset; QDateTime expected; } cases[] = {
        {at(2011, 1, 31, 10, 15), 4, "1", at(2011, 2, 28, 10, 15)},      // the 31st ends on the last day of February
        {at(2011, 1, 31, 10, 15), 1, "07:30", at(2011, 1, 31, 7, 30)},   // today at that time, whatever the base
        {at(2011, 1, 31, 10, 15), 2, "1", at(2011, 2, 1, 10, 15)},
        {at(2011, 1, 31, 10, 15), 3, "1", at(2011, 2, 7, 10, 15)},
        {at(2011, 1, 31, 10, 15), 5, "1", at(2012, 1, 31, 10, 15)},
        {at(2011, 1, 31, 10, 15), 2, "-31", at(2010, 12, 31, 10, 15)},
        {at(2011, 12, 31, 23, 30, 5), 2, "1", at(2012, 1, 1, 23, 30, 5)},
        {at(2011, 12, 31, 23, 30), 3, "2", at(2012, 1, 14, 23, 30)},
        {at(2011, 12, 31, 23, 30), 4, "2", at(2012, 2, 29, 23, 30)},     // leap year
        {at(2012, 2, 29, 12, 0), 5, "1", at(2013, 2, 28, 12, 0)},
        {at(2012, 2, 29, 12, 0), 4, "12", at(2013, 2, 28, 12, 0)},
        {at(2011, 12, 31, 23, 30), 1, "00:05", at(2011, 12, 31, 0, 5)},
        {at(2011, 12, 31, 23, 30), 1, "23:59", at(2011, 12, 31, 23, 59)},
    };
    // No expected date lies in 1999, so a result that used the base would fail in each case.
    const QDateTime base = at(1999, 6, 15, 8, 0);
    for (const auto& c : cases) {
        setNow(c.now);
        EXPECT_EQ(mPublic::ApplyIntervalAndOffsetToDate(base, c.interval, QString::fromLatin1(c.offset)), c.expected)
            << c.now.toString(Qt::ISODate).toStdString() << " rule " << c.interval << " " << c.offset;
    }
    EXPECT_TRUE(boxes.records().isEmpty());
}

TEST_F(Dates, UnknownRuleKeepsTheBaseAtTheHostFormatsPrecision)
{
    // The base is 17:45:30, and what the host's format does not write is lost: a plain date falls
    // back to midnight, and HH:mm drops the 30 seconds. Lower-case hh without an AM/PM mark still
    // keeps hour 17.
    struct Case { const char* hostFormat; QDateTime expected; } cases[] = {
        {"M/d/yyyy", at(2011, 3, 5)},
        {"MM/dd/yyyy HH:mm", at(2011, 3, 5, 17, 45)},
        {"dd.MM.yyyy hh:mm:ss", at(2011, 3, 5, 17, 45, 30)},
    };
    // Far from the base, so a result taken from the clock instead would stand out.
    setNow(at(2020, 1, 1));
    for (const auto& c : cases) {
        host->settings().dateFormat = QString::fromLatin1(c.hostFormat);
        EXPECT_EQ(mPublic::ApplyIntervalAndOffsetToDate(at(2011, 3, 5, 17, 45, 30), 6, QStringLiteral("1")), c.expected) << c.hostFormat;
    }
}

TEST_F(Dates, TimeOfDayNeverSwapsDayAndMonth)
{
    // A host that writes month first on a computer that reads day first.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    host->settings().dateFormat = QStringLiteral("MM/dd/yyyy");
    setNow(at(2011, 3, 5, 10, 15));
    // Written month first, the date is 03/05/2011; read day first it would come back as 3 May.
    EXPECT_EQ(mPublic::ApplyIntervalAndOffsetToDate(at(2011, 3, 5), 1, QStringLiteral("07:30")), at(2011, 3, 5, 7, 30));
    // Interval 6 is no known rule, so the base comes back through the host's format: the date must
    // survive unswapped, while 9:00 is lost because the format has no time.
    EXPECT_EQ(mPublic::ApplyIntervalAndOffsetToDate(at(2011, 3, 5, 9, 0), 6, QString()), at(2011, 3, 5));
}

TEST_F(Dates, RuleThatCannotBeAppliedIsReported)
{
    setNow(at(2011, 1, 31, 10, 15));
    // One offset for each way to fail: text for a number of days, nothing for a number of months,
    // something that is not a time, and a time with an hour past 23.
    struct Case { int16_t interval; const char* offset; } cases[] = {{2, "abc"}, {4, ""}, {1, "7h"}, {1, "25:00"}};
    for (const auto& c : cases) {
        boxes.clear();
        // The result is the zero date and not the base, so a caller can tell a failed rule from an
        // unknown one, which keeps the base.
        EXPECT_EQ(mPublic::ApplyIntervalAndOffsetToDate(at(2011, 1, 1), c.interval, QString::fromLatin1(c.offset)), core::ZeroDate()) << c.offset;
        EXPECT_EQ(reportedProcedures(boxes), QStringList{QStringLiteral("mPublic.ApplyIntervalAndOffsetToDate")}) << c.offset;
    }
}

TEST_F(Dates, ShortcutTableFollowsTheStoredRows)
{
    // Empty: nothing offered, nothing reported.
    QComboBox combo;
    // Left over on purpose: loading must clear the combo even if there are no rows to put in.
    combo.addItem(QStringLiteral("stale"));
    mPublic::LoadRelativeTimeShortCutsCombo(combo);
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(slot(1).interval, -1);
    EXPECT_TRUE(boxes.records().isEmpty());

    // Inserted as 3, 1, 2 to show that the stored Index decides the slot and the display order,
    // not the order of insertion.
    addShortcut(3, 4, QStringLiteral("3"), QStringLiteral("In three months"));
    addShortcut(1, 1, QStringLiteral("18:00"), QStringLiteral("Today at 6 PM"));
    addShortcut(2, 7, QStringLiteral("1"), QStringLiteral("Odd rule"));
    // Loading the combo also reads the rows again. No separate load is called after the inserts,
    // yet the slot checks below see the new rows.
    mPublic::LoadRelativeTimeShortCutsCombo(combo);
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("Today at 6 PM"));
    // Each entry carries its slot number as data, so the third entry, at position 2, holds 3.
    EXPECT_EQ(combo.itemData(2).toInt(), 3);
    EXPECT_EQ(combo.currentIndex(), -1);

    const Slot first = slot(1);
    EXPECT_EQ(first.interval, 1);
    EXPECT_EQ(first.name, QStringLiteral("Time of day"));   // host message 1778
    EXPECT_EQ(first.offset, QStringLiteral("18:00"));
    // Interval 7 has no name, but the row is kept and offered under "unknown" without a report.
    EXPECT_EQ(slot(2).name, QStringLiteral("unknown"));
    EXPECT_EQ(slot(3).name, QStringLiteral("Months"));
    // Slots count from 1, so with three rows both 0 and 4 lie outside. They answer -1 and empty
    // texts, and the check after the list is filled shows that they report nothing.
    for (int16_t outside : {0, 4, -1}) {
        const Slot s = slot(outside);
        EXPECT_EQ(s.interval, -1) << outside;
        EXPECT_TRUE(s.name.isEmpty() && s.offset.isEmpty() && s.display.isEmpty()) << outside;
    }

    controls::ListView list;
    // The first column is the item's own text and the other three are SubItems 1 to 3, so four
    // headers are needed for the checks below.
    for (const char* h : {"Interval", "Offset", "Display", "Code"}) list.ColumnHeaders().Add(0, QString::fromLatin1(h), QString::fromLatin1(h));
    list.ListItems().Add(0, QString(), QStringLiteral("stale"));
    mPublic::LoadRelativeTimeShortCutsList(list);
    ASSERT_EQ(list.ListItems().Count(), 3);
    // Items count from 1. The row shows the rule twice: by name as its text, "Months", and by
    // number in the last column, "4".
    const controls::ListItem third = list.ListItems().Item(3);
    EXPECT_EQ(third.Text(), QStringLiteral("Months"));
    EXPECT_EQ(third.SubItems(1), QStringLiteral("3"));
    EXPECT_EQ(third.SubItems(2), QStringLiteral("In three months"));
    EXPECT_EQ(third.SubItems(3), QStringLiteral("4"));
    EXPECT_TRUE(boxes.records().isEmpty());
}

TEST_F(Dates, ShortcutLookupsTakeTheFirstMatchingSlot)
{
    addShortcut(1, 2, QStringLiteral("7"), QStringLiteral("A week (days)"));
    addShortcut(2, 3, QStringLiteral("1"), QStringLiteral("A week"));
    addShortcut(3, 3, QStringLiteral("1"), QStringLiteral("One week"));
    // The lookups below take their answers from the loaded table, so it has to be filled after the
    // inserts.
    mPublic::LoadRelativeTimeShortCuts();

    // Slots 2 and 3 hold the same rule, 3 with "1", and the lower slot wins, for the index as well
    // as for the display text.
    EXPECT_EQ(mPublic::GetRelativeTimeShortcutIndex(3, QStringLiteral("1")), 2);
    EXPECT_EQ(mPublic::GetRelativeTimeShortcutDisplayInfo(3, QStringLiteral("1")), QStringLiteral("A week"));
    EXPECT_EQ(mPublic::GetRelativeTimeShortcutIndex(3, QStringLiteral("01")), -1);   // texts compare exactly
    EXPECT_EQ(mPublic::GetRelativeTimeShortcutDisplayInfo(2, QStringLiteral("8")), QString());
    // No row here has one of these intervals, so the offset "1" alone, which two rows do have,
    // must not be enough for a match.
    for (int16_t interval : {0, 6, -1}) {
        EXPECT_EQ(mPublic::GetRelativeTimeShortcutIndex(interval, QStringLiteral("1")), -1) << interval;
        EXPECT_EQ(mPublic::GetRelativeTimeShortcutDisplayInfo(interval, QStringLiteral("1")), QString()) << interval;
    }
}

TEST_F(Dates, ShortcutRowsOutOfOrderOrIncomplete)
{
    // A gap leaves its slot empty and the table is cut to the number of rows.
    addShortcut(1, 2, QStringLiteral("1"), QStringLiteral("Tomorrow"));
    addShortcut(2, 2, QStringLiteral("2"), QStringLiteral("In two days"));
    // With three rows the table has three slots, so the row with Index 4 falls off the end.
    addShortcut(4, 2, QStringLiteral("4"), QStringLiteral("In four days"));
    mPublic::LoadRelativeTimeShortCuts();
    EXPECT_EQ(mPublic::RelativeTimeShortcuts().size(), 3);
    // Slot 3 is inside the table but no row filled it, so its interval is 0, whereas slot 4 is
    // outside and answers -1.
    EXPECT_EQ(slot(3).interval, 0);
    EXPECT_EQ(slot(3).display, QString());
    EXPECT_EQ(slot(4).interval, -1);
    EXPECT_TRUE(boxes.records().isEmpty());

    // More than 50: reported, the first 50 stay.
    connection->Execute(QStringLiteral("delete from TSCredentialRelativetimes"));
    // One row more than the table takes. Each offset equals its index, so slot 50 can be
    // recognised by its text "In 50 days".
    for (int i = 1; i <= 51; ++i) addShortcut(i, 2, QString::number(i), QStringLiteral("In %1 days").arg(i));
    mPublic::LoadRelativeTimeShortCuts();
    EXPECT_EQ(reportedProcedures(boxes), QStringList{QStringLiteral("mPublic.LoadRelativeTimeShortCuts")});
    EXPECT_EQ(mPublic::RelativeTimeShortcuts().size(), 50);
    EXPECT_EQ(slot(50).display, QStringLiteral("In 50 days"));

    // A NULL ends the load with a report; the slots read before it stay.
    boxes.clear();
    connection->Execute(QStringLiteral("delete from TSCredentialRelativetimes"));
    addShortcut(1, 2, QStringLiteral("1"), QStringLiteral("Tomorrow"));
    // The null sits in the display text of the second row, after a complete first one, so the
    // checks can separate what was loaded before it from what was not.
    addShortcut(2, 2, QStringLiteral("2"), QVariant(QMetaType(QMetaType::QString)));
    mPublic::LoadRelativeTimeShortCuts();
    EXPECT_EQ(reportedProcedures(boxes), QStringList{QStringLiteral("mPublic.LoadRelativeTimeShortCuts")});
    EXPECT_EQ(slot(1).display, QStringLiteral("Tomorrow"));
    EXPECT_EQ(slot(2).display, QString());
}

TEST_F(Dates, PickerTakesTheSlotsRule)
{
    addShortcut(1, 1, QStringLiteral("18:00"), QStringLiteral("Today at 6 PM"));
    addShortcut(2, 4, QStringLiteral("3"), QStringLiteral("In three months"));
    addShortcut(3, 2, QStringLiteral("soon"), QStringLiteral("Broken"));
    addShortcut(4, 9, QStringLiteral("1"), QStringLiteral("Unknown rule"));
    mPublic::LoadRelativeTimeShortCuts();
    // The 27 seconds show that the clock's seconds reach the picker, also for a time of day:
    // "18:00" gives 18:00:27.
    setNow(at(2011, 11, 30, 10, 15, 27));

    const QDateTime untouched = at(2000, 1, 1, 12, 0);
    // Slot 3 has an offset that is not a number and is reported. Slot 4 holds an unknown rule, and
    // 9 and 0 are outside the table; these leave the picker alone without a word. For slot 2, 30
    // November plus 3 months ends on 29 February 2012.
    struct Case { int16_t slot; QDateTime expected; bool reported; } cases[] = {
        {1, at(2011, 11, 30, 18, 0, 27), false},
        {2, at(2012, 2, 29, 10, 15, 27), false},   // across the year end into a leap February
        {3, untouched, true},
        {4, untouched, false},
        {9, untouched, false},
        {0, untouched, false},
    };
    for (const auto& c : cases) {
        boxes.clear();
        QDateTimeEdit picker;
        picker.setDateTime(untouched);
        mPublic::ApplyDateHelperToPicker(c.slot, picker);
        EXPECT_EQ(picker.dateTime(), c.expected) << "slot " << c.slot;
        // The report names the picker procedure itself, not the rule function that the credential
        // test below sees reported.
        EXPECT_EQ(reportedProcedures(boxes),
                  c.reported ? QStringList{QStringLiteral("mPublic.ApplyDateHelperToPicker")} : QStringList()) << "slot " << c.slot;
    }
}

TEST_F(Dates, CredentialRowTakesItsRelativeDates)
{
    setNow(at(2011, 1, 31, 10, 15));
    const QDateTime activation = at(2010, 5, 1, 9, 0), expiration = at(2012, 5, 1, 9, 0);
    const int32_t fixed = addCredential(activation, 0, QString(), expiration, 0, QString());
    // Both rules start from the fixed clock and not from the stored dates: activation becomes 31
    // January 07:30, and expiration one month on is 28 February 10:15.
    const int32_t relative = addCredential(activation, 1, QStringLiteral("07:30"), expiration, 4, QStringLiteral("1"));
    const int32_t broken = addCredential(activation, 2, QStringLiteral("x"), expiration, 2, QStringLiteral("10"));

    mPublic::ApplyRelativeDatesToCredentialInDB(fixed);
    // Interval 0 on both sides means nothing to apply, so the stored dates must come back
    // unchanged.
    EXPECT_EQ(credentialDates(fixed), std::make_pair(activation, expiration));

    mPublic::ApplyRelativeDatesToCredentialInDB(relative);
    EXPECT_EQ(credentialDates(relative), std::make_pair(at(2011, 1, 31, 7, 30), at(2011, 2, 28, 10, 15)));
    EXPECT_TRUE(boxes.records().isEmpty());

    // A rule that cannot be applied is reported and keeps the stored date; the other one is applied.
    mPublic::ApplyRelativeDatesToCredentialInDB(broken);
    EXPECT_EQ(reportedProcedures(boxes), QStringList{QStringLiteral("mPublic.ApplyIntervalAndOffsetToDate")});
    // The zero date of the failed activation rule must not reach the row. The expiration is worked
    // out on its own: 31 January plus 10 days is 10 February.
    EXPECT_EQ(credentialDates(broken), std::make_pair(activation, at(2011, 2, 10, 10, 15)));

    // No such credential: nothing happens.
    boxes.clear();
    mPublic::ApplyRelativeDatesToCredentialInDB(999999);
    EXPECT_TRUE(boxes.records().isEmpty());
}
