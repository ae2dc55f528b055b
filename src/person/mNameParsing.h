#pragma once
// Splits a whole name, as an ID document gives it, into title, first, middle and last name and suffix.
// Two forms: "[title] first [middle ...] last [suffix]" and "last, first [middle ...]" (a title and a
// suffix may follow there too). Only the blank separates words; a comma belongs to the word it touches.
#include <QString>

namespace mNameParsing {

struct NameParts {
    QString title, first, middle, last, suffix;
};

// Fills the five parts; all empty for an empty name.
void ParseName(QString fullName, QString& title, QString& first, QString& middle, QString& last, QString& suffix);
NameParts ParseName(const QString& fullName);

// The first word of the text; rest gets what follows it, trimmed.
QString CutWord(QString text, QString& rest);
// The last word of the text; rest gets what precedes it, trimmed.
QString CutLastWord(QString text, QString& rest);

// Compared without regard to letter case, the point included: "Mr." is a title, "Mr" is not.
bool IsNameTitle(const QString& word);
bool IsNameSuffix(const QString& word);

} // namespace mNameParsing
