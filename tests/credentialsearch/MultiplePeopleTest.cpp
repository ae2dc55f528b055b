// The credentials of several people: person by person, the progress label, the list hidden for many
// people, and a load ended by closing the window or by a new call.
#include "SearchFixture.h"

#include "credentialops/frmCredentialsFromMultiplePeople.h"
#include "platform/controls/ListView.h"

#include <QLabel>
#include <QPushButton>

namespace {

using credentialops::frmCredentialsFromMultiplePeople;

class MultiplePeopleTest : public SearchFixture {
protected:
    void TearDown() override
    {
        frmCredentialsFromMultiplePeople::s_PumpEvents = {};
        frmCredentialsFromMultiplePeople::Unload();
        SearchFixture::TearDown();
    }
    // Persons 1000 + i, each with one credential; answers their ids.
    QVector<int32_t> persons(int n)
    {
        QVector<int32_t> ids;
        for (int i = 0; i < n; ++i) {
            const int32_t id = 1000 + i;
            exec(QStringLiteral("insert into Users (HostUserId, LastName, FirstName, IsPersonTemplate) values (?, ?, 'P', 0)"),
                 {id, QStringLiteral("Person%1").arg(i)});
            credential({{"HostUserId", id}, {"IDF", 2}});
            ids << id;
        }
        return ids;
    }
    static QStringList owners(controls::ListView& list)
    {
        QStringList out;
        for (int i = 1; i <= list.ListItems().Count(); ++i) out << list.ListItems().Item(i).Text();
        return out;
    }
};

TEST_F(MultiplePeopleTest, RowsComePersonByPersonWithoutTemplates)
{
    const int32_t first = credential({{"HostUserId", kOutsider}, {"IDF", 2}});
    const int32_t second = credential({{"HostUserId", kPerson}, {"IDF", 2}});
    const int32_t third = credential({{"HostUserId", kOutsider}, {"IDF", 1}});
    credential({{"HostUserId", kPerson}, {"IsTemplate", 1}});
    frmCredentialsFromMultiplePeople::DisplayCredentialsForPeople(&menuParent, {kOutsider, 77, kPerson});
    frmCredentialsFromMultiplePeople* w = frmCredentialsFromMultiplePeople::loaded();
    ASSERT_TRUE(w);
    QList<int32_t> ids = tags(*w->lvwCredentials);
    // The outsider's two come first (in either order), then the person's; person 77 has none.
    ASSERT_EQ(ids.size(), 3);
    EXPECT_EQ(QSet<int32_t>(ids.begin(), ids.begin() + 2), (QSet<int32_t>{first, third}));
    EXPECT_EQ(ids[2], second);
    EXPECT_EQ(w->lvwCredentials->ListItems().FindByTag(first).SubItems(1), QStringLiteral("Roe"));   // no group check here
    EXPECT_EQ(w->lvwCredentials->ColumnHeaders().Item(1).Text(), QStringLiteral("PID"));
    EXPECT_EQ(w->lvwCredentials->ColumnHeaders().Item(3).Text(), QStringLiteral("First name"));   // the design texts
    EXPECT_TRUE(w->lvwCredentials->isVisible());
}

TEST_F(MultiplePeopleTest, TheLabelCountsThePercentageAndManyPeopleFillOutOfSight)
{
    struct Case {
        int persons;
        bool visibleWhileLoading;
        QStringList labels;   // after the first persons
    };
    const Case cases[] = {
        {8, true, {"Loading...(12%)", "Loading...(25%)", "Loading...(38%)", "Loading...(50%)", "Loading...(62%)"}},
        {19, true, {}},
        {20, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.persons);
        exec(QStringLiteral("delete from UserCredentials where HostUserId >= 1000"));
        exec(QStringLiteral("delete from Users where HostUserId >= 1000"));
        const QVector<int32_t> ids = persons(c.persons);
        QStringList labels;
        QVector<bool> visible;
        frmCredentialsFromMultiplePeople::s_PumpEvents = [&] {
            frmCredentialsFromMultiplePeople* w = frmCredentialsFromMultiplePeople::loaded();
            labels << w->lblLoading->text();
            visible << w->lvwCredentials->isVisible();
        };
        frmCredentialsFromMultiplePeople::DisplayCredentialsForPeople(&menuParent, ids);
        frmCredentialsFromMultiplePeople* w = frmCredentialsFromMultiplePeople::loaded();
        ASSERT_EQ(labels.size(), c.persons + 1);   // once before the first person, then after each
        EXPECT_EQ(labels.last(), QStringLiteral("Loading...(100%)"));
        if (!c.labels.isEmpty()) {
            EXPECT_EQ(labels.mid(1, c.labels.size()), c.labels);
        }
        EXPECT_EQ(visible.last(), c.visibleWhileLoading);
        EXPECT_TRUE(w->lvwCredentials->isVisible());
        EXPECT_EQ(w->lvwCredentials->ListItems().Count(), c.persons);
    }
}

TEST_F(MultiplePeopleTest, ClosingDuringTheLoadEndsItAfterTheCurrentPerson)
{
    const QVector<int32_t> ids = persons(5);
    QPointer<frmCredentialsFromMultiplePeople> window;
    int pumps = 0;
    frmCredentialsFromMultiplePeople::s_PumpEvents = [&] {
        window = frmCredentialsFromMultiplePeople::loaded();
        if (++pumps == 3) window->cmdClose->click();   // after the second person
    };
    frmCredentialsFromMultiplePeople::DisplayCredentialsForPeople(&menuParent, ids);
    EXPECT_EQ(pumps, 3);
    EXPECT_FALSE(frmCredentialsFromMultiplePeople::loaded());
    ASSERT_TRUE(window);   // gone only once the load has left it
    EXPECT_EQ(window->lvwCredentials->ListItems().Count(), 2);
    testsupport::processDeferredDeletes();
    EXPECT_FALSE(window);
}

TEST_F(MultiplePeopleTest, ANewCallDuringTheLoadReplacesIt)
{
    const QVector<int32_t> ids = persons(6);
    int pumps = 0;
    frmCredentialsFromMultiplePeople::s_PumpEvents = [&] {
        // After the second person the operator asks for the last two.
        if (++pumps == 3) frmCredentialsFromMultiplePeople::DisplayCredentialsForPeople(&menuParent, ids.mid(4));
    };
    frmCredentialsFromMultiplePeople::DisplayCredentialsForPeople(&menuParent, ids);
    frmCredentialsFromMultiplePeople* w = frmCredentialsFromMultiplePeople::loaded();
    ASSERT_TRUE(w);
    EXPECT_EQ(owners(*w->lvwCredentials), (QStringList{"1004", "1005"}));
    EXPECT_TRUE(w->lvwCredentials->isVisible());
    EXPECT_EQ(pumps, 3 + 3);   // the new load's three; the first load stopped there
}

} // namespace
