// A host message text of any content with nine values of any content: each "%1" to "%9" of the text
// stands for its value, once; the values themselves are never substituted again, and everything else
// of the text stays as it is.
#include "host/MessageText.h"
#include "support/FuzzSupport.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    QString values[9];
    for (QString& value : values) value = input.nextText();
    const QString text = input.nextText();

    const QString out = host::SubstituteMessageValues(text, values);

    static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
    QString expected;
    qsizetype from = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        expected += text.mid(from, m.capturedStart() - from) + values[text.at(m.capturedStart() + 1).unicode() - '1'];
        from = m.capturedEnd();
    }
    expected += text.mid(from);
    fuzz::check(out == expected, "each placeholder stands for its value, once", text);
    return 0;
}
