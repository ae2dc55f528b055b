// Splitting a whole name into its five parts.
#include "person/mNameParsing.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

// Holds one whole name and the five parts expected of it. The parts are compared as std::string,
// so "" stands for a part that is absent, whether the parser leaves that QString null or empty.
struct Case {
    const char* input;
    const char* title;
    const char* first;
    const char* middle;
    const char* last;
    const char* suffix;
};

// gtest prints the parameter through this operator, so a failing case is named by its input
// instead of by the raw bytes of six pointers.
std::ostream& operator<<(std::ostream& os, const Case& c) { return os << '"' << c.input << '"'; }

class NameParsingTest : public ::testing::TestWithParam<Case> {};

TEST_P(NameParsingTest, SplitsTheNameIntoItsParts)
{
    const Case& c = GetParam();
    const auto p = mNameParsing::ParseName(QString::fromUtf8(c.input));
    EXPECT_EQ(p.title.toStdString(), c.title);
    EXPECT_EQ(p.first.toStdString(), c.first);
    EXPECT_EQ(p.middle.toStdString(), c.middle);
    EXPECT_EQ(p.last.toStdString(), c.last);
    EXPECT_EQ(p.suffix.toStdString(), c.suffix);
}

// Titles and suffixes count only in their listed spelling, though in either case: "mr." is a
// title, while "Mr" becomes the first name; "VIII" is a suffix, while "VII" and "IV." become the
// last name. The comma form needs the comma in the first word, so "Mr. Smith, John" is read in
// plain order and "Smith," keeps its comma.
INSTANTIATE_TEST_SUITE_P(Names, NameParsingTest, ::testing::Values(
    Case{"Dr. John Paul Smith Jr.", "Dr.", "John", "Paul", "Smith", "Jr."},
    Case{"John Smith", "", "John", "", "Smith", ""},
    Case{"Smith", "", "", "", "Smith", ""},
    Case{"John Jr.", "", "", "", "John", "Jr."},
    Case{"mr. john smith", "mr.", "john", "", "smith", ""},
    Case{"Mr John Smith", "", "Mr", "John", "Smith", ""},
    Case{"John Smith Jr", "", "John", "Smith", "Jr", ""},
    Case{"John Smith IV.", "", "John", "Smith", "IV.", ""},
    Case{"Smith, John", "", "John", "", "Smith", ""},
    Case{"Smith, John A", "", "John", "A", "Smith", ""},
    Case{"Smith, John Jr.", "", "John", "", "Smith", "Jr."},
    Case{"Smith, John Paul Dr. Jr.", "Dr.", "John", "Paul", "Smith", "Jr."},
    Case{"Smith, John Jr. Dr.", "Dr.", "John", "", "Smith", "Jr."},
    Case{"Smith, John III. IV", "", "John", "", "Smith", "III."},
    Case{"Mr. Smith, John", "Mr.", "Smith,", "", "John", ""},
    Case{"Smith Jones, John", "", "Smith", "Jones,", "John", ""},
    Case{"Madam", "Madam", "", "", "", ""},
    Case{"", "", "", "", "", ""},
    Case{"   ", "", "", "", "", ""},
    Case{"  John  Paul   Peter  Smith  ", "", "John", "Paul   Peter", "Smith", ""},
    // The comma form puts the last word back with one blank.
    Case{"Smith, John  Paul   Peter  Ann", "", "John", "Paul   Peter Ann", "Smith", ""},
    Case{"Smith,John", "", "John", "", "Smith", ""},
    Case{"Smith,John Paul Jr.", "", "John", "Paul", "Smith", "Jr."},
    Case{"SIR john VIII", "SIR", "", "", "john", "VIII"},
    Case{"John Smith VII", "", "John", "Smith", "VII", ""}));

TEST(NameWordsTest, CutWordAndCutLastWordTakeOnlyBlanksAsSeparators)
{
    // Starts with a value that no call below should leave, so the next check fails if CutWord does
    // not write the rest.
    QString rest = QStringLiteral("x");
    EXPECT_EQ(mNameParsing::CutWord(QStringLiteral("  a\tb  c  "), rest), QStringLiteral("a\tb"));
    EXPECT_EQ(rest, QStringLiteral("c"));
    EXPECT_EQ(mNameParsing::CutLastWord(QStringLiteral("  a  b\tc  "), rest), QStringLiteral("b\tc"));
    EXPECT_EQ(rest, QStringLiteral("a"));
    // The rest still holds "a" from the call before. Text of blanks alone has to give an empty
    // word and also clear the rest.
    EXPECT_EQ(mNameParsing::CutLastWord(QStringLiteral("   "), rest), QString());
    EXPECT_EQ(rest, QString());
    // The text may be the rest itself.
    rest = QStringLiteral("one two three");
    EXPECT_EQ(mNameParsing::CutWord(rest, rest), QStringLiteral("one"));
    EXPECT_EQ(rest, QStringLiteral("two three"));
}

} // namespace
