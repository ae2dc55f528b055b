// A whole name of any text split into its five parts: a title and a suffix only from their lists,
// title, first and last name and suffix one word each, no part longer than the name or with blanks
// at its ends, every word of a part a piece of the name; blanks only give no part, anything but
// blanks and commas at least one.
#include "person/mNameParsing.h"
#include "support/FuzzSupport.h"

#include <QStringList>

namespace {

bool blankAtAnEnd(const QString& part)
{
    return part.startsWith(QLatin1Char(' ')) || part.endsWith(QLatin1Char(' '));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ui::BoxScript& boxes = fuzz::prepare();
    const QString name = fuzz::text(std::string(reinterpret_cast<const char*>(data), size));
    const mNameParsing::NameParts p = mNameParsing::ParseName(name);
    const QString all = QStringLiteral("[%1] -> title [%2] first [%3] middle [%4] last [%5] suffix [%6]")
                            .arg(name, p.title, p.first, p.middle, p.last, p.suffix);

    fuzz::check(boxes.records().isEmpty(), "no error is reported", all + QLatin1Char('\n') + boxes.texts().join(QLatin1Char('\n')));
    fuzz::check(p.title.isEmpty() || mNameParsing::IsNameTitle(p.title), "a title comes from the list of titles", all);
    fuzz::check(p.suffix.isEmpty() || mNameParsing::IsNameSuffix(p.suffix), "a suffix comes from the list of suffixes", all);
    bool anyPart = false;
    for (const QString* part : {&p.title, &p.first, &p.middle, &p.last, &p.suffix}) {
        fuzz::check(part->size() <= name.size(), "no part is longer than the name", all);
        fuzz::check(!blankAtAnEnd(*part), "no part has blanks at its ends", all);
        for (const QString& word : part->split(QLatin1Char(' '), Qt::SkipEmptyParts))
            fuzz::check(name.contains(word), "every word of a part is a piece of the name", all);
        anyPart = anyPart || !part->isEmpty();
    }
    for (const QString* word : {&p.title, &p.first, &p.last, &p.suffix})
        fuzz::check(!word->contains(QLatin1Char(' ')), "title, first and last name and suffix are one word each", all);
    const qsizetype blanks = name.count(QLatin1Char(' ')), commas = name.count(QLatin1Char(','));
    if (blanks == name.size()) fuzz::check(!anyPart, "a name of blanks only gives no part", all);
    if (blanks + commas < name.size()) fuzz::check(anyPart, "a name of more than blanks and commas gives a part", all);
    return 0;
}
