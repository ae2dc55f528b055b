// Batch enrolment's card data of any text: split at the last "-" into a prefix and a number part that
// make the text again; the card data that follows keeps the prefix, splits back into it and the next
// number, and that number is the number part plus one, without leading zeros. A number part that is not
// all digits is a type mismatch (13).
#include "lifecycle/frmBatchEnroll.h"
#include "platform/ComError.h"
#include "support/FuzzSupport.h"

namespace {

bool allDigits(const QString& s)
{
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString cardData = fuzz::text(std::string(reinterpret_cast<const char*>(data), size));
    QString prefix, number;
    frmBatchEnroll::ParseCardDataString(cardData, prefix, number);
    const QString what = QStringLiteral("[%1] -> [%2] [%3]").arg(cardData, prefix, number);
    fuzz::check(!number.contains(QLatin1Char('-')), "the number part holds no dash", what);
    fuzz::check((prefix.isEmpty() && !cardData.contains(QLatin1Char('-')) ? number : prefix + QLatin1Char('-') + number) == cardData,
                "prefix and number part make the card data again", what);

    QString next;
    QString following;
    try {
        following = frmBatchEnroll::NextCardData(prefix, number, next);
    } catch (const platform::ComError& e) {
        fuzz::check(!allDigits(number) && e.Number() == 13, "only a number part of digits is counted up", what);
        return 0;
    }
    fuzz::check(allDigits(number), "a number part that is not all digits is refused", what);
    const QString all = what + QStringLiteral(" -> [%1] [%2]").arg(following, next);
    fuzz::check(allDigits(next) && (next.size() == 1 || next.front() != QLatin1Char('0')), "the next number has no leading zeros", all);
    QString prefixAgain, numberAgain;
    frmBatchEnroll::ParseCardDataString(following, prefixAgain, numberAgain);
    fuzz::check(prefixAgain == prefix && numberAgain == next, "the next card data splits into the prefix and the next number", all);

    // The number plus one, digit by digit from the right.
    QString significant = number;
    while (significant.size() > 1 && significant.front() == QLatin1Char('0')) significant.remove(0, 1);
    QString sum = significant;
    int carry = 1;
    for (qsizetype i = sum.size() - 1; i >= 0 && carry; --i) {
        const int d = sum[i].unicode() - '0' + carry;
        sum[i] = QChar(u'0' + d % 10);
        carry = d / 10;
    }
    if (carry) sum.prepend(QLatin1Char('1'));
    fuzz::check(next == sum, "the next number is the number plus one", all);
    return 0;
}
