#pragma once
// Lumet32, the card-format library: the card formats a site's readers know, their display names, and
// the VORKA code a format makes of a card's data. Texts cross as ANSI byte buffers, as with the
// library's declared functions; the caller gives the buffer, the library writes into it.
#include <QByteArray>
#include <cstdint>

namespace hostapi {

class Lumet32 {
public:
    virtual ~Lumet32() = default;
    // The number of formats; they are numbered from 1.
    virtual int16_t lmt_GetNumberOfFormats() = 0;
    // Writes the format's name, ended by a NUL, into the first BufferLength bytes of Buffer (a longer
    // name is cut). Non-zero for an unknown format, which writes an empty name.
    virtual int16_t lmt_GetFormatString(int16_t FormatNumber, int16_t BufferLength, QByteArray& Buffer) = 0;
    // Writes the VORKA code of the card data into Buffer (16 blanks on entry), padded with blanks;
    // 0 on success, otherwise the buffer is left as it was.
    virtual int16_t lmt_GenerateVorkaCode(int16_t Format, QByteArray& Buffer, const QByteArray& CardData) = 0;
};

} // namespace hostapi
