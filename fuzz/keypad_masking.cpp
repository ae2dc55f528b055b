// The change log's masking of keypad codes: an entry the logger writes for a keypad code's change,
// whatever the old and new codes and however the label is written, keeps neither code; any other entry
// stays as it was.
#include "support/FuzzSupport.h"
#include "typelib/DetailLogger.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    static const char* const labels[] = {"PIN", "KPCode", "KeypadCode", "Keypad Code"};
    QString label = QLatin1String(labels[input.choice(4)]);
    if (input.flag()) label = label.toLower();
    if (input.flag()) label = label.toUpper();
    const QString oldCode = input.nextText();
    const QString newCode = input.nextText();
    const QString other = input.nextText();

    // As DetailLogger.LogValue writes a value's change.
    const QString entry = label + QStringLiteral(" changed from '") + oldCode + QStringLiteral("' to '") + newCode + QLatin1Char('\'');
    const QString masked = typelib::MaskKeypadCodes(entry);
    const QString what = QStringLiteral("[%1] -> [%2]").arg(entry, masked);
    // Nothing of either code is left: the entry is the label and a word of its own.
    fuzz::check(masked == label + QStringLiteral(" Changed"), "no keypad code survives masking", what);

    // Anything that is not a keypad code's change stays.
    if (!other.contains(QStringLiteral(" changed from '"), Qt::CaseInsensitive))
        fuzz::check(typelib::MaskKeypadCodes(other) == other, "other entries stay as they are", other);
    return 0;
}
