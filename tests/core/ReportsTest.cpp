// Error reports, the trace log, host messages and the delayed audit event.
#include "RecordingHost.h"

#include "core/mPublic.h"
#include "platform/ui/Ui.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Gives each test its own trace folder, a fresh recording host and a box recorder, so that no test
// sees the trace or the messages of another.
class ReportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        core::ResetAppStateForTests();
        core::SetTraceFolder(dir.path());
        core::ResetTraceForTests();
        // The host is installed after the reset, so nothing the reset does can undo it. The
        // fixture keeps its own pointer, which lets a test read the records and set failGRS while
        // the component uses the same object.
        host = std::make_shared<RecordingHost>();
        core::g_NTConnection = host;
    }
    // Runs before the members are destroyed, so the trace folder setting is dropped before
    // QTemporaryDir deletes the directory it names.
    void TearDown() override
    {
        core::ResetAppStateForTests();
        core::SetTraceFolder({});
        core::ResetTraceForTests();
    }
    QString traceText() const
    {
        QFile f(core::TraceFilePath());
        // A file that cannot be opened reads as empty text, so an empty result does not prove that
        // the file exists.
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll());
    }

    QTemporaryDir dir;
    std::shared_ptr<RecordingHost> host;
    ui::BoxScript boxes;
};

TEST_F(ReportsTest, TraceLogStartsANewFileOncePerProcessAndKeepsEveryEntry)
{
    // The old content is written after SetUp has reset the trace, so the next entry counts as the
    // first of the process and must replace the file.
    QFile old(core::TraceFilePath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("left over from the last run\n");
    old.close();

    mPublic::WriteTraceLog(QStringLiteral("first"));
    mPublic::WriteTraceLog(QStringLiteral("second\ncontinued"));

    const QString text = traceText();
    EXPECT_FALSE(text.contains(QStringLiteral("left over")));
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Two entries give three lines, since the line break inside the second entry is written as it
    // is. The split drops the empty part after the final line break.
    ASSERT_EQ(lines.size(), 3);
    // Only the end is compared, because the time before it differs from run to run.
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(": first")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(": second")));
    EXPECT_EQ(lines[2], QStringLiteral("continued"));   // no time prefix on a continued line
    EXPECT_TRUE(boxes.records().isEmpty());
}

// Entries asked for while held reach the file only when the outermost hold ends, all of them and in the
// order they came; a file that cannot be written is reported then, with the first held entry.
TEST_F(ReportsTest, HeldTraceEntriesAreWrittenTogetherInTheirOrderWhenTheLastHoldEnds)
{
    // Cuts each line after its first ": ", which removes the time: "<time>: one" becomes "one". A
    // line without that separator would come out as an empty string.
    auto entries = [&] {
        QStringList out;
        for (const QString& line : traceText().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) out << line.section(QStringLiteral(": "), 1);
        return out;
    };
    mPublic::WriteTraceLog(QStringLiteral("before"));
    {
        mPublic::HeldTraceLines outer;
        mPublic::WriteTraceLog(QStringLiteral("one"));
        {
            mPublic::HeldTraceLines inner;
            mPublic::WriteTraceLines({QStringLiteral("two"), QStringLiteral("three")});
        }
        mPublic::WriteTraceLog(QStringLiteral("four"));
        // The inner hold has already ended here, yet the file still has only the entry from
        // before. This shows that holds nest and that the end of an inner one writes nothing.
        EXPECT_EQ(entries(), QStringList{QStringLiteral("before")});
    }
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("before"), QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"),
                                      QStringLiteral("four")}));

    // The folder is never created in this test, so opening the file fails when the hold ends.
    core::SetTraceFolder(dir.filePath(QStringLiteral("missing-folder")));
    {
        mPublic::HeldTraceLines held;
        mPublic::WriteTraceLog(QStringLiteral("five"));
        mPublic::WriteTraceLog(QStringLiteral("six"));
        // The failure must not show up early: no write is tried while the entries are held, so
        // there is nothing to report yet.
        EXPECT_TRUE(boxes.messages().isEmpty());
    }
    // Two held entries give one box, and its text names "five", the first of them.
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_TRUE(boxes.messages()[0].text.endsWith(QStringLiteral("\n\nOriginal log msg: five")));
}

TEST_F(ReportsTest, AnUnwritableTraceFileIsReportedOnceButEveryEntryIsTried)
{
    core::SetTraceFolder(dir.filePath(QStringLiteral("missing-folder")));
    mPublic::WriteTraceLog(QStringLiteral("one"));
    mPublic::WriteTraceLog(QStringLiteral("two"));
    // Both writes fail, but only the first raises a box; its text therefore quotes "one" and never
    // "two".
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_TRUE(boxes.messages()[0].text.startsWith(QStringLiteral("Error writing to log file: ")));
    EXPECT_TRUE(boxes.messages()[0].text.endsWith(QStringLiteral("\n\nOriginal log msg: one")));
    EXPECT_EQ(boxes.messages()[0].title, QStringLiteral("Pelmark Electronics"));
    EXPECT_EQ(ui::iconOf(boxes.messages()[0].style), ui::vbCritical);

    // The folder appears: the next entry lands.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("missing-folder"))));
    // This entry landing shows that the earlier failures did not turn tracing off. Only the report
    // is limited to one time, not the attempt to write.
    mPublic::WriteTraceLog(QStringLiteral("three"));
    EXPECT_TRUE(traceText().contains(QStringLiteral(": three")));
}

TEST_F(ReportsTest, DisplayErrorTracesTheReportAndShowsTheCriticalBox)
{
    mPublic::DisplayError(platform::ComError(-2147217900, QStringLiteral("Syntax error"), QStringLiteral("Driver")),
                          QStringLiteral("mPublic.IsPersonAllowed"), QStringLiteral("4"));

    // The trace and the box lay out the same error differently. The trace puts each part on its
    // own line and adds the source, while the box has blank lines between the parts and leaves the
    // source out.
    EXPECT_TRUE(traceText().contains(QStringLiteral(
        "The following unexpected application error occurred...\nFunction Name: mPublic.IsPersonAllowed\n"
        "FunctionSubItem: 4\nNumber: -2147217900\nDescription: Syntax error\nSource: Driver\n")));
    ASSERT_EQ(boxes.messages().size(), 1);
    const auto box = boxes.messages()[0];
    EXPECT_EQ(box.title, QStringLiteral("Pelmark Electronics"));
    EXPECT_EQ(ui::iconOf(box.style), ui::vbCritical);
    EXPECT_EQ(box.text, QStringLiteral("The following unexpected application error occurred...\n\n"
                                       "Function Name: mPublic.IsPersonAllowed\n\nFunctionSubItem: 4\n\n"
                                       "Number: -2147217900\nDescription: Syntax error"));
}

TEST_F(ReportsTest, ConnectionErrorsTryTheReconnectFirstAndShutdownSilencesTheBox)
{
    // Each row gives an error number, the shutdown flag and the box titles expected in order. The
    // two connection errors bring the reconnect's warning under the application title. The
    // report's own box follows only when no shutdown is under way, so ObjectClosed during shutdown
    // gives one title and an ordinary error gives none.
    struct Case { int32_t number; bool shuttingDown; QStringList expectedTitles; } cases[] = {
        // the reconnect fails here (no shared connection): its warning comes before the report's box
        {platform::errnum::ConnectionFailure, false, {ui::applicationTitle(), QStringLiteral("Pelmark Electronics")}},
        {platform::errnum::ObjectClosed, false, {ui::applicationTitle(), QStringLiteral("Pelmark Electronics")}},
        {platform::errnum::ObjectClosed, true, {ui::applicationTitle()}},
        {-2147217900, true, {}},
        {-2147217900, false, {QStringLiteral("Pelmark Electronics")}},
    };
    for (const auto& c : cases) {
        boxes.clear();
        core::ShuttingDown = c.shuttingDown;
        mPublic::DisplayError(platform::ComError(c.number, QStringLiteral("lost")), QStringLiteral("x.y"), QStringLiteral("1"));
        QStringList titles;
        for (const auto& b : boxes.messages()) titles << b.title;
        EXPECT_EQ(titles, c.expectedTitles) << c.number << " shutting down " << c.shuttingDown;
        // The failed reconnect leaves its procedure name in the trace, which is how the test tells
        // that it was tried. The check holds during shutdown too, as only the report's box is
        // silenced.
        const bool reconnectTried = traceText().contains(QStringLiteral("mPublic.ReconnectDB"));
        EXPECT_EQ(reconnectTried, c.number != -2147217900) << c.number;
        if (c.number != -2147217900) {
            EXPECT_TRUE(traceText().contains(QStringLiteral("DisplayError: The Tessivar disconnected from the database and was unable to reconnect. Please close and restart.")));
            EXPECT_EQ(boxes.messages()[0].text, QStringLiteral("The Tessivar disconnected from the database and was unable to reconnect. Please close and restart."));
            EXPECT_EQ(ui::iconOf(boxes.messages()[0].style), ui::vbExclamation);
        }
        // The checks above search the whole trace, so the text of one case must be gone before the
        // next. Otherwise the reconnect lines of the first three rows would be found again in the
        // last two.
        core::ResetTraceForTests();
        QFile::remove(core::TraceFilePath());
    }
}

TEST_F(ReportsTest, GetResourceStringPassesNineSubstitutionsAndGivesEmptyTextWhenTheHostFails)
{
    EXPECT_EQ(mPublic::GetResourceString(221), QStringLiteral("Message 221"));
    // The call above passed no substitutions, yet the host must still receive all nine strings.
    ASSERT_EQ(host->grsCalls.size(), 1);
    EXPECT_EQ(host->grsCalls[0].substitutions.size(), 9);
    mPublic::GetResourceString(194, QStringLiteral("a"), QStringLiteral("b"));
    EXPECT_EQ(host->grsCalls[1].substitutions[0], QStringLiteral("a"));
    EXPECT_EQ(host->grsCalls[1].substitutions[1], QStringLiteral("b"));

    // From here the host throws inside GRS. The caller must not see the exception: it gets empty
    // text, the failure goes to the host's LogError under the name "GRS", and no box appears.
    host->failGRS = true;
    // Qt treats a null and an empty string as equal here, so either result passes.
    EXPECT_EQ(mPublic::GetResourceString(221), QString());
    EXPECT_EQ(host->loggedErrors, QStringList{QStringLiteral("GRS")});
    EXPECT_TRUE(boxes.records().isEmpty());
}

TEST_F(ReportsTest, TwoDelayedEventsWithinTheDelayReachTheHostOnceWithTheSecondValues)
{
    // Both calls are made without returning to the event loop, so the second arrives while the
    // first is still waiting and replaces its values.
    mPublic::DelayedLogEvent(QStringLiteral("Update"), QStringLiteral("Root Node"), 1, QStringLiteral("Old"), 1200);
    mPublic::DelayedLogEvent(QStringLiteral("Update"), QStringLiteral("Root Node"), 1, QStringLiteral("Newer"), 1200);
    EXPECT_TRUE(host->events.isEmpty());   // not inside the call that asked for it

    QElapsedTimer t;
    t.start();
    while (host->events.isEmpty() && t.elapsed() < 5000) QTest::qWait(10);
    // The loop above stops at the first event. This extra wait gives a wrongly kept second event
    // time to arrive, so that the count below would catch it.
    QTest::qWait(150);
    ASSERT_EQ(host->events.size(), 1);
    EXPECT_EQ(host->events[0].objectName, QStringLiteral("Newer"));
    EXPECT_EQ(host->events[0].code, 1200);
    EXPECT_EQ(host->events[0].objectType, QStringLiteral("Root Node"));
}

} // namespace
