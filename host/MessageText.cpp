/*
 * Fills a message's placeholders by copying the text character by character into a new string.
 */
#include "host/MessageText.h"

namespace host {

QString SubstituteMessageValues(const QString& text, const QString (&values)[9])
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('%') && i + 1 < text.size() && text.at(i + 1) >= QLatin1Char('1') &&
            text.at(i + 1) <= QLatin1Char('9')) {
            // Only one digit counts: "%12" gives values[0] followed by "2".
            out += values[text.at(i + 1).unicode() - '1'];
            ++i;
        } else {
            out += ch;
        }
    }
    return out;
}

} // namespace host
