/*
 * Builds a fixed table of card formats and turns the digits found in card data into a decimal code
 * by one of them. GenerateVorkaCode() does the whole conversion: it picks the format, reads one or
 * two numbers, checks them against the field widths and only then frames and pads the result. The
 * StandInLumet32 methods put that behind byte buffers and 16-bit statuses. A format number is its
 * position in the table plus one, so the order in which makeFormats() appends is part of the
 * interface.
 */
#include "host/StandInCardFormats.h"

#include <QRegularExpression>
#include <bit>

namespace host {

namespace {

constexpr int kMaxCodeDigits = 16;
constexpr int kMinCodeDigits = 8;

QVector<CardFormat> makeFormats()
{
    QVector<CardFormat> formats;
    auto facilityFrame = [&](int facility, int number) {
        CardFormat f;
        f.wiegand = true;
        f.facilityBits = facility;
        f.numberBits = number;
        // The 2 added to the width in the name stands for the two parity bits, so fields of 8 and
        // 16 bits are named 26-bit.
        f.name = QStringLiteral("Wiegand %1-bit, %2-bit facility code").arg(2 + facility + number).arg(facility);
        formats.append(f);
    };
    facilityFrame(8, 16);
    facilityFrame(16, 16);
    facilityFrame(16, 19);
    facilityFrame(12, 20);
    facilityFrame(16, 18);
    facilityFrame(16, 22);
    facilityFrame(22, 24);
    for (int bits : {26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 42, 44, 46, 48, 50}) {
        CardFormat f;
        f.wiegand = true;
        f.numberBits = bits - 2;
        f.name = QStringLiteral("Wiegand %1-bit, card number only").arg(bits);
        formats.append(f);
    }
    for (int digits = 2; digits <= 16; ++digits) {
        CardFormat f;
        f.digits = digits;
        f.name = QStringLiteral("Decimal, up to %1 digits").arg(digits);
        formats.append(f);
    }
    CardFormat serial;
    serial.digits = kMaxCodeDigits;
    serial.name = QStringLiteral("Smart card serial number");
    formats.append(serial);
    return formats;
}

bool evenOnes(uint64_t v) { return std::popcount(v) % 2 == 0; }

} // namespace

const QVector<CardFormat>& CardFormats()
{
    static const QVector<CardFormat> formats = makeFormats();
    return formats;
}

int16_t GenerateVorkaCode(int16_t format, const QString& cardData, QString& code)
{
    const auto& formats = CardFormats();
    if (format < 1 || format > formats.size()) return CardFormatStatus::UnknownFormat;
    const CardFormat& f = formats[format - 1];

    // Only the digits 0 to 9 count, so a sign or a decimal point separates: 1.5 reads as the two
    // numbers 1 and 5.
    static const QRegularExpression digitRuns(QStringLiteral("[0-9]+"));
    QStringList numbers;
    for (auto it = digitRuns.globalMatch(cardData); it.hasNext();) numbers << it.next().captured(0);
    if (numbers.isEmpty()) return CardFormatStatus::NoDigit;
    const int fields = f.wiegand && f.facilityBits > 0 ? 2 : 1;
    if (numbers.size() > fields) return CardFormatStatus::TooManyNumbers;

    // Leading zeros do not widen a value; anything past 18 significant digits is beyond every field.
    auto valueOf = [](QString digits, uint64_t& value) {
        while (digits.size() > 1 && digits.startsWith(QLatin1Char('0'))) digits.remove(0, 1);
        if (digits.size() > 18) return false;
        value = digits.toULongLong();
        return true;
    };
    uint64_t facility = 0, number = 0;
    if (!valueOf(numbers.last(), number)) return CardFormatStatus::ValueTooLarge;
    if (numbers.size() == 2 && !valueOf(numbers.first(), facility)) return CardFormatStatus::ValueTooLarge;

    uint64_t value = 0;
    if (f.wiegand) {
        // A bit left above the field means the value is too wide: 256 >> 8 is 1, so a facility
        // code of 256 is refused in an 8-bit field.
        if (facility >> f.facilityBits != 0 || number >> f.numberBits != 0) return CardFormatStatus::ValueTooLarge;
        const int dataBits = f.facilityBits + f.numberBits;
        const uint64_t data = (facility << f.numberBits) | number;
        const int secondHalf = dataBits / 2;
        const uint64_t firstPart = data >> secondHalf;
        const uint64_t secondPart = data & ((uint64_t(1) << secondHalf) - 1);
        // Format 1 with facility 1 and number 1 gives data 65537. Its upper 12 bits are 16, one
        // set bit, so the even parity bit is 1; its lower 12 bits are 1, already odd, so the odd
        // parity bit is 0. The frame is 33554432 + 131074 = 33685506.
        const uint64_t even = evenOnes(firstPart) ? 0 : 1;
        const uint64_t odd = evenOnes(secondPart) ? 1 : 0;
        value = (even << (dataBits + 1)) | (data << 1) | odd;
    } else {
        uint64_t limit = 1;
        for (int i = 0; i < f.digits; ++i) limit *= 10;
        if (number >= limit) return CardFormatStatus::ValueTooLarge;
        value = number;
    }
    code = QString::number(value).rightJustified(kMinCodeDigits, QLatin1Char('0'));
    return code.size() > kMaxCodeDigits ? CardFormatStatus::ValueTooLarge : CardFormatStatus::Done;
}

int16_t StandInLumet32::lmt_GetNumberOfFormats() { return int16_t(CardFormats().size()); }

int16_t StandInLumet32::lmt_GetFormatString(int16_t FormatNumber, int16_t BufferLength, QByteArray& Buffer)
{
    if (BufferLength <= 0) return CardFormatStatus::UnknownFormat;
    if (Buffer.size() < BufferLength) Buffer.resize(BufferLength);
    const auto& formats = CardFormats();
    const bool known = FormatNumber >= 1 && FormatNumber <= formats.size();
    // BufferLength counts the closing NUL, so the name is cut to one byte less. An unknown number
    // still leaves an empty string in the buffer.
    const QByteArray name = known ? formats[FormatNumber - 1].name.toLatin1().left(BufferLength - 1) : QByteArray();
    Buffer.replace(0, name.size(), name);
    Buffer[name.size()] = '\0';
    return known ? CardFormatStatus::Done : CardFormatStatus::UnknownFormat;
}

int16_t StandInLumet32::lmt_GenerateVorkaCode(int16_t Format, QByteArray& Buffer, const QByteArray& CardData)
{
    QString code;
    const int16_t status = GenerateVorkaCode(Format, QString::fromLatin1(CardData), code);
    if (status != CardFormatStatus::Done) return status;
    const QByteArray digits = code.toLatin1();
    // The caller's buffer size sets the length of the answer: a shorter code is filled up with
    // spaces, a longer one is refused and the buffer stays as it was.
    if (Buffer.size() < digits.size()) return CardFormatStatus::ValueTooLarge;
    QByteArray filled(Buffer.size(), ' ');
    filled.replace(0, digits.size(), digits);
    Buffer = filled;
    return CardFormatStatus::Done;
}

} // namespace host
