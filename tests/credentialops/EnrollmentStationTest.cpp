// The reader station over a pseudo-terminal: good lines, junk, split lines, too long lines, a device that
// cannot be opened, reopening and choosing another port on the control.
#include "CredentialOpsFixture.h"
#include "support/Pty.h"

#include "host/StandInEnrollmentStation.h"
#include "hostapi/EnrollmentStation.h"
#include "hostapi/OutsideObjects.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

namespace {

using testsupport::Pty;

class EnrollmentStationTest : public CredentialOpsFixture {
protected:
    void SetUp() override
    {
        CredentialOpsFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_FALSE(pty.device().isEmpty());
        host->settings().enrollmentStationDevices[1] = pty.device();
        host->settings().enrollmentStationDevices[2] = QStringLiteral("/nonexistent/reader");
        station = std::dynamic_pointer_cast<host::StandInEnrollmentStation>(hostapi::CreateObject<hostapi::EnrollmentStation>());
        ASSERT_TRUE(station);
    }
    void TearDown() override
    {
        station.reset();
        CredentialOpsFixture::TearDown();
    }
    // Writes the bytes and lets the station read what has arrived (the read waits for the data, not a time).
    void send(const QByteArray& bytes)
    {
        ASSERT_TRUE(pty.write(bytes));
        ASSERT_TRUE(station->serialPort().waitForReadyRead(5000));
    }
    void open(int16_t port)
    {
        station->OpenPort(port);
    }

    Pty pty;
    std::shared_ptr<host::StandInEnrollmentStation> station;
};

TEST_F(EnrollmentStationTest, EachLineOfDigitsIsACardAndAnythingElseOnlyShowsInTheStatus)
{
    QSignalSpy cards(station.get(), &hostapi::EnrollmentStation::CardData);
    open(1);
    ASSERT_TRUE(station->isOpen()) << station->status().toStdString();

    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList codes;
        const char* status;   // part of the status afterwards
    } cases[] = {
        {"CR LF", "00012345\r\n", {"00012345"}, "card 00012345"},
        {"LF", "7\n", {"7"}, "card 7"},
        {"CR", "1234567890123456\r", {"1234567890123456"}, "card 1234567890123456"},
        {"two in one write", "11\r\n22\r\n", {"11", "22"}, "card 22"},
        {"letters", "12AB34\r\n", {}, "not a card code, ignored: 12AB34"},
        {"control bytes", QByteArray("12\x01" "34\r\n", 7), {}, "12<01>34"},
        {"17 digits", "12345678901234567\r\n", {}, "not a card code"},
        {"blank line", "  \r\n", {}, "not a card code"},
        {"a good line after junk", "99\r\n", {"99"}, "card 99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cards.clear();
        send(c.bytes);
        QStringList got;
        for (const auto& args : cards) got << args.at(0).toString();
        EXPECT_EQ(got, c.codes);
        EXPECT_TRUE(station->status().contains(QString::fromUtf8(c.status))) << station->status().toStdString();
    }
}

TEST_F(EnrollmentStationTest, ALineSplitOverTwoWritesIsOneCardAndAnEndlessLineIsDropped)
{
    QSignalSpy cards(station.get(), &hostapi::EnrollmentStation::CardData);
    open(1);
    send("1234");
    EXPECT_EQ(cards.count(), 0);
    send("5678\r\n");
    ASSERT_EQ(cards.count(), 1);
    EXPECT_EQ(cards.at(0).at(0).toString(), QStringLiteral("12345678"));

    // A line that goes on past 16 characters over several writes is refused as a whole, and the next
    // line reads normally.
    cards.clear();
    send("1234567890");
    send("1234567890");
    send("12345\r\n");
    EXPECT_EQ(cards.count(), 0);
    EXPECT_TRUE(station->status().contains(QStringLiteral("longer than 16"))) << station->status().toStdString();
    send("42\n");
    ASSERT_EQ(cards.count(), 1);
    EXPECT_EQ(cards.at(0).at(0).toString(), QStringLiteral("42"));
}

TEST_F(EnrollmentStationTest, APortThatCannotBeOpenedShowsNotConnectedAndReopeningReadsOn)
{
    // Closing a station never opened does nothing.
    station->ClosePort();
    EXPECT_FALSE(station->isOpen());

    open(2);
    EXPECT_FALSE(station->isOpen());
    EXPECT_TRUE(station->status().contains(QStringLiteral("not connected")));
    EXPECT_TRUE(boxTexts().isEmpty());

    QSignalSpy cards(station.get(), &hostapi::EnrollmentStation::CardData);
    open(1);
    ASSERT_TRUE(station->isOpen());
    send("12");   // half a line, forgotten by the reopening
    open(1);
    ASSERT_TRUE(station->isOpen());
    send("34\r\n");
    ASSERT_EQ(cards.count(), 1);
    EXPECT_EQ(cards.at(0).at(0).toString(), QStringLiteral("34"));

    station->ClosePort();
    EXPECT_FALSE(station->isOpen());
    station->ClosePort();
}

TEST_F(EnrollmentStationTest, ADoubleClickOnTheControlOffersAnotherPort)
{
    QWidget window;
    QWidget* control = station->widget();
    control->setParent(&window);
    QSignalSpy changes(station.get(), &hostapi::EnrollmentStation::PortAddressChanged);
    open(2);

    boxes.answerInput(QStringLiteral("1"));
    QTest::mouseDClick(control, Qt::LeftButton);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<int16_t>(), 1);
    EXPECT_TRUE(station->isOpen());
    ASSERT_EQ(boxes.records().size(), 1);
    EXPECT_TRUE(boxes.records()[0].text.contains(QStringLiteral("not connected")));   // the status is shown

    // Not a number, or cancelled: the reader stays where it is.
    for (const char* answer : {"COM3", ""}) {
        boxes.answerInput(QString::fromUtf8(answer));
        QTest::mouseDClick(control, Qt::LeftButton);
    }
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(station->port(), 1);

    // The window owns the control: the station may go first, or the window.
    station.reset();
}

} // namespace
