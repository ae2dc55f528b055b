// Card data of any bytes in every card format, as the credential editor, batch enrolment and the
// dependent credentials hand them to the card-format library (16 blanks to write the code into): a
// code is 8 to 16 digits followed by blanks and nothing else, or the status is non-zero and the buffer
// is left as it was. A Wiegand code is its frame: the facility code and card number of the data between
// an even and an odd parity bit; a decimal code is the card's number. A status says why it refused.
#include "host/StandInCardFormats.h"
#include "support/FuzzSupport.h"

#include <QStringList>
#include <bit>
#include <functional>

namespace {

// The card data's numbers: its runs of the digits 0 to 9.
QStringList numbersOf(const QByteArray& data)
{
    QStringList numbers;
    QString run;
    for (char c : data) {
        if (c >= '0' && c <= '9') {
            run += QLatin1Char(c);
        } else if (!run.isEmpty()) {
            numbers << run;
            run.clear();
        }
    }
    if (!run.isEmpty()) numbers << run;
    return numbers;
}

// The number's value when it fits in 64 bits.
bool valueOf(const QString& digits, uint64_t& value)
{
    value = 0;
    for (QChar c : digits) {
        const uint64_t d = c.unicode() - '0';
        if (value > (UINT64_MAX - d) / 10) return false;
        value = value * 10 + d;
    }
    return true;
}

bool evenOnes(uint64_t v) { return std::popcount(v) % 2 == 0; }

// Checks of one format's answer; the text that names the case is made only for a failure.
struct Checker {
    std::function<QString()> describe;
    void operator()(bool ok, const char* promise) const
    {
        if (!ok) fuzz::fail(promise, describe());
    }
};

void checkCode(const host::CardFormat& f, const QByteArray& data, const QByteArray& buffer, const Checker& check)
{
    int digits = 0;
    while (digits < buffer.size() && buffer[digits] >= '0' && buffer[digits] <= '9') ++digits;
    check(digits >= 8 && digits <= 16, "a code is 8 to 16 digits");
    for (int i = digits; i < buffer.size(); ++i) check(buffer[i] == ' ', "only blanks follow the code");
    uint64_t code = 0;
    check(valueOf(QString::fromLatin1(buffer.left(digits)), code), "the code is a number");

    const QStringList numbers = numbersOf(data);
    uint64_t facility = 0, number = 0;
    check(valueOf(numbers.last(), number), "the card number fits");
    if (numbers.size() == 2) check(valueOf(numbers.first(), facility), "the facility code fits");
    if (!f.wiegand) {
        check(code == number, "a decimal code is the card's number");
        return;
    }
    const int dataBits = f.facilityBits + f.numberBits;
    check(code >> (dataBits + 2) == 0, "a Wiegand code is no wider than its frame");
    const uint64_t frameData = (code >> 1) & ((uint64_t(1) << dataBits) - 1);
    check(frameData >> f.numberBits == facility, "the frame holds the facility code");
    check((frameData & ((uint64_t(1) << f.numberBits) - 1)) == number, "the frame holds the card number");
    const int secondHalf = dataBits / 2;
    const uint64_t evenBit = code >> (dataBits + 1), oddBit = code & 1;
    check(evenOnes((frameData >> secondHalf) | (evenBit << (dataBits - secondHalf))), "even parity over the first half");
    check(!evenOnes((frameData & ((uint64_t(1) << secondHalf) - 1)) | (oddBit << secondHalf)), "odd parity over the second half");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    // The name buffer's length as callers give it: small, zero or below.
    const int16_t lengthAsked = int16_t(input.integral<int16_t>() % 300);
    const int16_t oddFormat = input.integral<int16_t>();
    const std::string rest = input.rest();
    const QByteArray cardData(rest.data(), qsizetype(rest.size()));
    const QStringList numbers = numbersOf(cardData);

    host::StandInLumet32 library;
    const int16_t count = library.lmt_GetNumberOfFormats();
    fuzz::check(count == host::CardFormats().size(), "the library counts its formats");
    for (int16_t format : {int16_t(0), int16_t(-1), oddFormat, int16_t(count + 1)}) {
        if (format >= 1 && format <= count) continue;
        QByteArray buffer(16, ' ');
        fuzz::check(library.lmt_GenerateVorkaCode(format, buffer, cardData) == host::CardFormatStatus::UnknownFormat,
                    "an unknown format is refused", QString::number(format));
        fuzz::check(buffer == QByteArray(16, ' '), "a refusal leaves the buffer");
    }
    for (int16_t format = 1; format <= count; ++format) {
        const host::CardFormat& f = host::CardFormats()[format - 1];
        QByteArray buffer(16, ' ');
        const int16_t status = library.lmt_GenerateVorkaCode(format, buffer, cardData);
        const Checker check{[&] {
            return QStringLiteral("format %1, data [%2], status %3, buffer [%4]")
                .arg(format)
                .arg(QString::fromLatin1(cardData.toHex()))
                .arg(status)
                .arg(QString::fromLatin1(buffer));
        }};
        check(buffer.size() == 16, "the buffer keeps its length");
        const int fields = f.wiegand && f.facilityBits > 0 ? 2 : 1;
        if (numbers.isEmpty()) check(status == host::CardFormatStatus::NoDigit, "data without a digit: status 2");
        else if (numbers.size() > fields) check(status == host::CardFormatStatus::TooManyNumbers, "more numbers than fields: status 3");
        if (status != host::CardFormatStatus::Done)
            check(buffer == QByteArray(16, ' '), "a refusal leaves the buffer");
        else
            checkCode(f, cardData, buffer, check);

        if (lengthAsked <= 0) continue;
        QByteArray name(lengthAsked, 'x');
        check(library.lmt_GetFormatString(format, lengthAsked, name) == 0, "a known format has a name");
        const qsizetype end = name.indexOf('\0');
        check(end >= 0 && end < lengthAsked, "the name ends within the buffer");
        check(f.name.toLatin1().startsWith(name.left(end)), "the name is the format's, perhaps cut");
    }
    return 0;
}
