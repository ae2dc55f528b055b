// The credential type names: loaded once per process, customised texts only where the host allows them.
#include "MainViewFixture.h"

#include "credentialops/IDFStrings.h"

#include <gmock/gmock.h>

using namespace mainview_test;

namespace {

// Checks how the credential type names get from the host's tables into the list that
// mPublic::GetIDFString reads. SetUp connects the component without starting the main window and
// changes three texts, so a test can edit the tables further before it triggers the load.
// LoadIDFStrings loads on request, while InitSharedData loads on its first call only. GetIDFString
// just answers from what was loaded, so later changes to the tables do not show.
class IDFStringsTest : public MainViewTest {
protected:
    void SetUp() override
    {
        MainViewTest::SetUp();
        connectComponent();
        // Codes 2 and 3 carry customised texts, code 4 an empty one.
        hostDb().Execute("update ResourceStrings set Value = 'Badge' where ResourceID = 90202");
        hostDb().Execute("update ResourceStrings set Value = 'Badge and PIN' where ResourceID = 90203");
        hostDb().Execute("update ResourceStrings set Value = '' where ResourceID = 90204");
    }
    QStringList names()
    {
        QStringList all;
        for (int16_t idf = 0; idf < mPublic::IDFCount; ++idf) all << mPublic::GetIDFString(idf);
        return all;
    }
};

TEST_F(IDFStringsTest, CustomisedNamesOnlyWhereCustomisationIsOnAndTheTextIsNotEmpty)
{
    struct Case {
        bool customize;
        const char* two;
        const char* three;
    } cases[] = {{false, "Card Only", "Card and Keypad Code"}, {true, "Badge", "Badge and PIN"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.customize);
        host->settings().enableCustomize = c.customize;
        // The setting has to be in place before the load: names() only reads what the last load
        // stored, so each case loads again.
        mPublic::LoadIDFStrings();
        const QStringList all = names();
        EXPECT_EQ(all[0], "No Card or Keypad Code");
        EXPECT_EQ(all[2], QString::fromLatin1(c.two));
        EXPECT_EQ(all[3], QString::fromLatin1(c.three));
        EXPECT_EQ(all[4], "Card or Keypad Code") << "an empty customised text falls back to the default";
    }
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(IDFStringsTest, TheFirstSharedDataCallLoadsOnceAndKeepsTheWindowGiven)
{
    QWidget mainView;
    mPublic::InitSharedData(&mainView);
    EXPECT_EQ(mPublic::g_MainView, &mainView);
    EXPECT_EQ(mPublic::GetIDFString(1), "Keypad Code Only");

    // Later calls load nothing and keep the window when given none.
    hostDb().Execute("update ResourceStrings set DefaultValue = 'PIN' where ResourceID = 90201");
    // A second load would show here as "PIN" for code 1.
    mPublic::InitSharedData(nullptr);
    EXPECT_EQ(mPublic::g_MainView, &mainView);
    EXPECT_EQ(mPublic::GetIDFString(1), "Keypad Code Only");
}

TEST_F(IDFStringsTest, AMissingCodeStaysEmptyAndABadCodeEndsTheLoadWithAReport)
{
    hostDb().Execute("delete from HostIDFStrings where IDF = 5");
    hostDb().Execute("insert into HostIDFStrings (IDF, ResourceID) values (9, 90207)");
    // Code 7 borrows the text of code 0, so its name proves that its row was read before code 9
    // ended the load.
    hostDb().Execute("update HostIDFStrings set ResourceID = 90200 where IDF = 7");
    mPublic::LoadIDFStrings();
    EXPECT_EQ(mPublic::GetIDFString(5), "");
    EXPECT_EQ(mPublic::GetIDFString(7), "No Card or Keypad Code") << "the rows before the bad one are kept";
    EXPECT_THAT(reportedProcedures(boxes), ::testing::ElementsAre("mPublic.LoadIDFStrings"));

    // The codes just outside the valid range of 0 to 7.
    for (const int16_t code : {int16_t(-1), int16_t(8)}) {
        try {
            mPublic::GetIDFString(code);
            ADD_FAILURE() << "code " << code << " was answered";
        } catch (const platform::ComError& e) {
            EXPECT_EQ(e.Number(), platform::errnum::SubscriptOutOfRange);
        }
    }
}

} // namespace
