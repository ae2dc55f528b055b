// The credential editor's card data of any text, as a change of card format reads it: its digits alone
// (only 0 to 9, in order; other scripts' digits are no card digits) make one number, so every format
// either makes a code of 8 to 16 digits of it, refuses it as too large, or knows no number at all when
// there was no digit; "more numbers than fields" never comes of it.
#include "credential/frmCredential.h"
#include "host/StandInCardFormats.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = fuzz::text(std::string(reinterpret_cast<const char*>(data), size));
    const QString digits = frmCredential::ExtractDigits(text);

    QString expected;
    for (QChar c : text)
        if (c.unicode() >= '0' && c.unicode() <= '9') expected += c;
    fuzz::check(digits == expected, "the digits are the text's 0 to 9, in order", text + QStringLiteral(" -> ") + digits);

    host::StandInLumet32 library;
    for (int16_t format = 1; format <= library.lmt_GetNumberOfFormats(); ++format) {
        QByteArray buffer(16, ' ');
        const int16_t status = library.lmt_GenerateVorkaCode(format, buffer, digits.toLatin1());
        const auto what = [&] { return QStringLiteral("format %1 [%2] status %3 [%4]").arg(format).arg(digits).arg(status).arg(QString::fromLatin1(buffer)); };
        if (digits.isEmpty()) {
            if (status != host::CardFormatStatus::NoDigit) fuzz::fail("no digit: no number", what());
            continue;
        }
        if (status == host::CardFormatStatus::Done) {
            const QByteArray code = buffer.trimmed();
            bool allDigits = code.size() >= 8 && code.size() <= 16;
            for (char c : code) allDigits = allDigits && c >= '0' && c <= '9';
            if (!allDigits || buffer.left(code.size()) != code) fuzz::fail("a code is 8 to 16 digits, then blanks", what());
        } else if (status != host::CardFormatStatus::ValueTooLarge) {
            fuzz::fail("the digits are one number: only too large can refuse them", what());
        }
    }
    return 0;
}
