// Preferences, global properties, this computer's name and the enrolment-station port.
#include "CoreServicesFixture.h"

#include "core/Preferences.h"

namespace {

class PreferencesTest : public CoreServicesFixture {
protected:
    QVariant storedPreference(const QString& name)
    {
        return scalar(QStringLiteral("select Value from TSPreferences where Name = ?"), {name});
    }
    int preferenceRows() { return scalar(QStringLiteral("select count(*) from TSPreferences")).toInt(); }
    QVariant storedPort(const QString& computer)
    {
        return scalar(QStringLiteral("select EnrollmentStationPort from Workstations where ComputerName = ?"), {computer});
    }
};

TEST_F(PreferencesTest, PreferencesReadAsTheNumberTheyBeginWith)
{
    struct Case {
        const char* name;
        QVariant stored;        // invalid: no row
        const char* defaultValue;
        const char* expected;
    } cases[] = {
        {"no row", QVariant(), "10", "10"},
        {"no row, a default that is no number", QVariant(), "abc", "abc"},
        {"a number", QStringLiteral("25"), "10", "25"},
        {"a number and more", QStringLiteral("25x"), "10", "25"},
        {"leading blanks", QStringLiteral("  7"), "10", "7"},
        {"a negative number", QStringLiteral("-3"), "10", "-3"},
        {"a fraction", QStringLiteral("2.5"), "10", "2.5"},
        {"no number", QStringLiteral("abc"), "10", "0"},
        {"empty", QStringLiteral(""), "10", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("delete from TSPreferences where Name = 'QuickFindQuerySize'"));
        if (c.stored.isValid())
            exec(QStringLiteral("insert into TSPreferences (Name, Value) values ('QuickFindQuerySize', ?)"), {c.stored});
        EXPECT_EQ(mPublic::LoadPreference(QStringLiteral("QuickFindQuerySize"), QString::fromUtf8(c.defaultValue)),
                  QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(boxTexts(), QStringList());

    // A NULL value is reported and gives the default.
    exec(QStringLiteral("update TSPreferences set Value = NULL where Name = 'QuickFindQuerySize'"));
    EXPECT_EQ(mPublic::LoadPreference(QStringLiteral("QuickFindQuerySize"), QStringLiteral("10")), QStringLiteral("10"));
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].contains(QStringLiteral("Function Name: mPublic.LoadPreference")));
}

TEST_F(PreferencesTest, SavingStoresTheValueAsTypedAndCreatesAMissingRow)
{
    const int rows = preferenceRows();
    EXPECT_TRUE(mPublic::SavePreference(QStringLiteral("QuickFindQuerySize"), QStringLiteral("25")));
    EXPECT_EQ(storedPreference(QStringLiteral("QuickFindQuerySize")).toString(), QStringLiteral("25"));
    EXPECT_EQ(preferenceRows(), rows);

    // The name is found whatever its letters; the row is not doubled.
    EXPECT_TRUE(mPublic::SavePreference(QStringLiteral("quickfindquerysize"), QStringLiteral("30")));
    EXPECT_EQ(storedPreference(QStringLiteral("QuickFindQuerySize")).toString(), QStringLiteral("30"));
    EXPECT_EQ(preferenceRows(), rows);

    // A preference never stored before is kept, so that it reads back.
    EXPECT_TRUE(mPublic::SavePreference(QStringLiteral("NewPreference"), QStringLiteral("7")));
    EXPECT_EQ(preferenceRows(), rows + 1);
    EXPECT_EQ(mPublic::LoadPreference(QStringLiteral("NewPreference"), QStringLiteral("0")), QStringLiteral("7"));

    // Apostrophes and SQL are values like any other.
    const QString hostile = QStringLiteral("it's'; delete from TSPreferences; --");
    EXPECT_TRUE(mPublic::SavePreference(QStringLiteral("QuickFindQuerySize"), hostile));
    EXPECT_EQ(storedPreference(QStringLiteral("QuickFindQuerySize")).toString(), hostile);
    EXPECT_EQ(preferenceRows(), rows + 1);
    EXPECT_EQ(boxTexts(), QStringList());
}

TEST_F(PreferencesTest, SavingAnswersFalseWhenNothingCouldBeStored)
{
    core::g_DBConnection->Close();
    EXPECT_FALSE(mPublic::SavePreference(QStringLiteral("QuickFindQuerySize"), QStringLiteral("25")));
    ASSERT_FALSE(boxTexts().isEmpty());
    EXPECT_TRUE(boxTexts().last().contains(QStringLiteral("Function Name: mPublic.SavePreference")) ||
                boxTexts().first().contains(QStringLiteral("Function Name: mPublic.SavePreference")));
}

TEST_F(PreferencesTest, GlobalProperties)
{
    exec(QStringLiteral("update MiscProperties set Value = 'Head Office' where Name = 'TSRootName'"));
    EXPECT_EQ(mPublic::GetGLobalProperty(QStringLiteral("TSRootName")), QStringLiteral("Head Office"));
    exec(QStringLiteral("delete from MiscProperties where Name = 'TSRootName'"));
    EXPECT_EQ(mPublic::GetGLobalProperty(QStringLiteral("TSRootName")), QString());
    EXPECT_EQ(boxTexts(), QStringList());

    exec(QStringLiteral("insert into MiscProperties (Name, Value) values ('TSRootName', NULL)"));
    EXPECT_EQ(mPublic::GetGLobalProperty(QStringLiteral("TSRootName")), QString());
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].contains(QStringLiteral("Function Name: mPublic.GetGLobalProperty")));
}

TEST_F(PreferencesTest, TheEnrolmentStationPortIsKeptPerComputer)
{
    // The host made this workstation's record at its log-on, with no port.
    EXPECT_EQ(mPublic::GetEnrollmentStationPortAddress(), 0);
    mPublic::SaveEnrollmentStationPortAddress(5);
    EXPECT_EQ(mPublic::GetEnrollmentStationPortAddress(), 5);
    EXPECT_EQ(storedPort(QStringLiteral("WS-ONE")).toInt(), 5);

    struct Case {
        const char* computer;
        int16_t port;
    } cases[] = {
        {"WS-NEW", 7},                                   // no record yet: made by the save
        {"O'Brien's PC'; delete from Users; --", 9},     // the name is a value, never SQL
    };
    const int persons = scalar(QStringLiteral("select count(*) from Users")).toInt();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.computer);
        core::SetLocalComputerName(QString::fromUtf8(c.computer));
        EXPECT_EQ(mPublic::GetEnrollmentStationPortAddress(), 0);
        mPublic::SaveEnrollmentStationPortAddress(c.port);
        EXPECT_EQ(mPublic::GetEnrollmentStationPortAddress(), c.port);
        EXPECT_EQ(storedPort(QString::fromUtf8(c.computer)).toInt(), c.port);
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Users")).toInt(), persons);

    // Each computer keeps its own port.
    core::SetLocalComputerName(QStringLiteral("WS-ONE"));
    EXPECT_EQ(mPublic::GetEnrollmentStationPortAddress(), 5);
    EXPECT_EQ(boxTexts(), QStringList());

    // A record whose port is NULL is reported and reads as no port.
    exec(QStringLiteral("update Workstations set EnrollmentStationPort = NULL where ComputerName = 'WS-ONE'"));
    EXPECT_EQ(mPublic::GetEnrollmentStationPortAddress(), 0);
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].contains(QStringLiteral("Function Name: mPublic.GetEnrollmentStationPortAddress")));
}

TEST_F(PreferencesTest, LeadingNumbers)
{
    struct Case {
        const char* text;
        double expected;
    } cases[] = {{"15", 15}, {"25x", 25}, {"abc", 0}, {"", 0}, {" 12 ", 12}, {"+4", 4}, {"-0.5e1", -5}, {".5", 0.5},
                 {"1e", 1}, {"-", 0}, {"3.", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(core::LeadingNumber(QString::fromUtf8(c.text)), c.expected);
    }
}

} // namespace
