// The host batch of controller command sets is ended on every exit once it was begun.
#include "CoreServicesFixture.h"

#include "core/ErrorFrame.h"
#include "core/Guards.h"

namespace {

using HostBatchTest = CoreServicesFixture;

TEST_F(HostBatchTest, TheBatchIsSubmittedOnEveryExit)
{
    // A procedure that queues one command set and then fails: the frame reports, the batch still ends.
    core::ErrorFrame frame(QStringLiteral("test.QueueAndFail"));
    const bool completed = frame.run([&](core::Step& step) {
        step(1);
        core::HostBatch batch;
        EXPECT_TRUE(host->batchOpen());
        batch.controllers().Add(1).commandSets().Add(QStringLiteral("UPDATE_CREDENTIAL"), 1);
        step(2);
        throw platform::ComError(5, QStringLiteral("Invalid procedure call or argument"));
    });
    EXPECT_FALSE(completed);
    EXPECT_FALSE(host->batchOpen());
    auto batches = host->batches();
    ASSERT_EQ(batches.size(), 1);
    ASSERT_EQ(batches[0].commands.size(), 1);
    EXPECT_EQ(batches[0].commands[0].command, QStringLiteral("UPDATE_CREDENTIAL"));
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].contains(QStringLiteral("Function Name: test.QueueAndFail")));

    // Ended early, it is not ended a second time.
    {
        core::HostBatch batch;
        batch.controllers().Add(2).commandSets().Add(QStringLiteral("DELETE_CREDENTIAL"), 1);
        batch.end();
        EXPECT_FALSE(batch.isOpen());
        EXPECT_FALSE(host->batchOpen());
    }
    batches = host->batches();
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(batches[1].commands[0].command, QStringLiteral("DELETE_CREDENTIAL"));
}

} // namespace
