// The reader station's line of any bytes, cut into pieces of any sizes as the serial line brings them:
// the codes it raises are exactly the lines of 1 to 16 digits between line ends, in order, whatever
// the pieces; every other line that ends is refused once.
#include "host/StandInEnrollmentStation.h"
#include "support/FuzzSupport.h"

#include <random>

namespace {

// The lines the bytes end, by the reader's rule, read all at once.
QList<QByteArray> endedLines(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    QByteArray line;
    for (char c : bytes) {
        if (c == '\r' || c == '\n') {
            if (!line.isEmpty()) lines << line;
            line.clear();
        } else {
            line += c;
        }
    }
    return lines;
}

bool isCode(const QByteArray& line)
{
    if (line.isEmpty() || line.size() > 16) return false;
    for (char c : line)
        if (c < '0' || c > '9') return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    std::minstd_rand pieces(input.integral<uint32_t>());
    const int largest = 1 + input.choice(64);
    const std::string rest = input.rest();
    const QByteArray bytes(rest.data(), qsizetype(rest.size()));

    host::ReaderLines reader;
    QList<QByteArray> codes;
    int refused = 0;
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype piece = std::uniform_int_distribution<qsizetype>(1, largest)(pieces);
        for (const auto& line : reader.take(bytes.mid(at, piece))) {
            if (line.kind == host::ReaderLines::Line::Code) {
                fuzz::check(isCode(line.text), "a code raised is 1 to 16 digits", QString::fromLatin1(line.text.toHex()));
                codes << line.text;
            } else {
                ++refused;
            }
        }
        at += piece;
    }

    QList<QByteArray> expected;
    int others = 0;
    for (const QByteArray& line : endedLines(bytes)) {
        if (isCode(line)) expected << line;
        else ++others;
    }
    const QString what = QString::fromLatin1(bytes.toHex());
    fuzz::check(codes == expected, "the codes are the lines of digits, in order, whatever the pieces", what);
    fuzz::check(refused == others, "every other line is refused once", what);
    return 0;
}
