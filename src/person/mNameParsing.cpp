/*
 * Takes a name apart by cutting words off its two ends: each cut hands back one word and leaves
 * the remainder in rest, which feeds the next cut. ParseName looks at the first word to tell the
 * two forms apart, removes a suffix from the end, then cuts the other parts in the order of the
 * form found. A word cut on trial that is no title or suffix is put back at the end it came from.
 * Whatever is left over becomes the middle name.
 */
#include "person/mNameParsing.h"

#include "core/ErrorFrame.h"
#include "core/Reports.h"

#include <QStringList>

namespace mNameParsing {

namespace {

const QChar Blank(u' ');

// Removes blanks (and only blanks) at both ends.
QString trimBlanks(const QString& text)
{
    // For a text of blanks alone, begin runs up to end, the second loop does nothing and the
    // result is empty.
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin] == Blank) ++begin;
    while (end > begin && text[end - 1] == Blank) --end;
    return text.mid(begin, end - begin);
}

bool inList(const QString& word, const QStringList& list)
{
    const QString upper = word.toUpper();
    for (const QString& entry : list)
        if (entry.toUpper() == upper) return true;
    return false;
}

} // namespace

bool IsNameTitle(const QString& word)
{
    static const QStringList titles{QStringLiteral("Mr."), QStringLiteral("Mrs."), QStringLiteral("Ms."), QStringLiteral("Dr."),
                                    QStringLiteral("Miss"), QStringLiteral("Sir"), QStringLiteral("Madam")};
    return inList(word, titles);
}

bool IsNameSuffix(const QString& word)
{
    static const QStringList suffixes{QStringLiteral("Jr."), QStringLiteral("Sr."), QStringLiteral("II."),
                                      QStringLiteral("III."), QStringLiteral("IV"), QStringLiteral("VIII")};
    return inList(word, suffixes);
}

// The same variable may be passed as text and rest: both results come from the trimmed copy t, so
// writing rest cannot disturb the returned word.
QString CutWord(QString text, QString& rest)
{
    core::ErrorFrame frame(QStringLiteral("mNameParsing.CutWord"));
    return frame.run(QString(), [&](core::Step& step) {
        step(1);
        const QString t = trimBlanks(text);
        step(2);
        qsizetype p = t.indexOf(Blank);
        // Without a blank the whole text is the word; mid from beyond the end then leaves rest
        // empty.
        if (p < 0) p = t.size();
        step(3);
        rest = trimBlanks(t.mid(p + 1));
        return t.left(p);
    });
}

QString CutLastWord(QString text, QString& rest)
{
    core::ErrorFrame frame(QStringLiteral("mNameParsing.CutLastWord"));
    return frame.run(QString(), [&](core::Step& step) {
        step(1);
        const QString t = trimBlanks(text);
        step(2);
        const qsizetype p = t.lastIndexOf(Blank);
        step(3);
        if (p < 0) {
            rest.clear();
            return t;
        }
        rest = trimBlanks(t.left(p + 1));
        return t.mid(p + 1);
    });
}

void ParseName(QString fullName, QString& title, QString& first, QString& middle, QString& last, QString& suffix)
{
    core::ErrorFrame frame(QStringLiteral("mNameParsing.ParseName"));
    frame.run([&](core::Step& step) {
        step(1);
        mPublic::WriteTraceLog(QStringLiteral("ParseName: parsing [") + fullName + QStringLiteral("]"));
        step(2);
        title.clear();
        first.clear();
        middle.clear();
        last.clear();
        suffix.clear();
        step(3);
        QString rest;
        QString w = CutWord(fullName, rest);
        step(4);
        bool commaForm = false;
        if (IsNameTitle(w)) {
            title = w;
        } else if (w.contains(u',')) {
            commaForm = true;
            // "Smith, John Paul" becomes "Smith John Paul", so step 6 can cut the last name as an
            // ordinary first word.
            if (w.endsWith(u','))
                rest = w.left(w.size() - 1) + Blank + rest;
            else   // "Smith,John": the comma separates the last name from the first
                rest = w.left(w.indexOf(u',')) + Blank + w.mid(w.indexOf(u',') + 1) + Blank + rest;
        } else {
            rest = w + Blank + rest;
        }
        step(5);
        w = CutLastWord(rest, rest);
        // "Dr. John Paul Smith Jr." arrives here as "John Paul Smith Jr."; Jr. is kept as suffix,
        // and step 7 finds Smith, John and Paul.
        if (IsNameSuffix(w)) suffix = w;
        else rest = rest + Blank + w;
        if (commaForm) {
            step(6);
            last = CutWord(rest, rest);
            first = CutWord(rest, rest);
            w = CutLastWord(rest, rest);
            // A title may close this form, with the suffix before it: "Smith, John Paul Jr. Dr."
            // gives up Dr. here, Jr. next, and leaves Paul.
            if (IsNameTitle(w)) title = w;
            else rest = rest + Blank + w;
            w = CutLastWord(rest, rest);
            if (IsNameSuffix(w)) suffix = w;
            else rest = rest + Blank + w;
            middle = trimBlanks(rest);
            return;
        }
        step(7);
        // The last name is cut before the first, so a single word such as "Smith" becomes the last
        // name.
        last = CutLastWord(rest, rest);
        first = CutWord(rest, rest);
        middle = trimBlanks(rest);
        mPublic::WriteTraceLog(QStringLiteral("ParseName reults: ") + title + QStringLiteral(", ") + last + QStringLiteral(", ") +
                               first + QStringLiteral(", ") + middle + QStringLiteral(", ") + suffix);
    });
}

NameParts ParseName(const QString& fullName)
{
    NameParts p;
    ParseName(fullName, p.title, p.first, p.middle, p.last, p.suffix);
    return p;
}

} // namespace mNameParsing
