#pragma once
// The stand-in card-format library. Its formats, numbered from 1:
//
//   1        Wiegand 26-bit: even parity, 8-bit facility code, 16-bit card number, odd parity
//   2        Wiegand 34-bit: even parity, 16-bit facility code, 16-bit card number, odd parity
//   3        Wiegand 37-bit: even parity, 16-bit facility code, 19-bit card number, odd parity
//   4 - 7    more facility frames: 35-bit (12 + 20), 36-bit (16 + 18), 40-bit (16 + 22), 48-bit (22 + 24)
//   8 - 27   card-number-only frames of 26 to 40, 42, 44, 46, 48 and 50 bits (the number fills every
//            bit between the two parity bits)
//   28 - 42  plain decimal numbers of at most 2 to 16 digits
//   43       "Smart card serial number": the serial's digits, at most 16
//
// A frame's leading bit gives even parity over the first half of its data bits (the larger half when
// their number is odd), its trailing bit odd parity over the rest.
//
// Card data: the numbers in it are its runs of digits, anything else separates them. Two numbers are the
// facility code and the card number; one number alone is the card number with facility code 0.
//
// The VORKA code: a Wiegand format's whole frame (parity bits included) read as one binary number, or a
// decimal format's number, in decimal digits, with leading zeros to at least 8 digits (never more than
// 16: the widest frame is 50 bits).
//
// Status of lmt_GenerateVorkaCode: 0 done; 1 unknown format; 2 no digit in the card data; 3 more numbers
// than the format has fields; 4 a value beyond its field.
#include "hostapi/CardFormats.h"

#include <QString>
#include <QVector>

namespace host {

// The format of a smart card's serial number.
inline constexpr int16_t kSmartCardSerialFormat = 43;

namespace CardFormatStatus {
inline constexpr int16_t Done = 0, UnknownFormat = 1, NoDigit = 2, TooManyNumbers = 3, ValueTooLarge = 4;
}

struct CardFormat {
    QString name;
    bool wiegand = false;
    int facilityBits = 0;     // Wiegand: 0 for a card-number-only frame
    int numberBits = 0;       // Wiegand
    int digits = 0;           // decimal: the most digits of the number
};

// The formats in number order (index 0 is format 1).
const QVector<CardFormat>& CardFormats();

// The code of the card data in a format, or the status that refuses it.
int16_t GenerateVorkaCode(int16_t format, const QString& cardData, QString& code);

class StandInLumet32 : public hostapi::Lumet32 {
public:
    int16_t lmt_GetNumberOfFormats() override;
    int16_t lmt_GetFormatString(int16_t FormatNumber, int16_t BufferLength, QByteArray& Buffer) override;
    int16_t lmt_GenerateVorkaCode(int16_t Format, QByteArray& Buffer, const QByteArray& CardData) override;
};

} // namespace host
