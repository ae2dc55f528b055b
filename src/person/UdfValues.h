#pragma once
// The values of user-defined fields as the person editor and the credential editor need them: the value
// a field shows in a new record (with the two kinds of automatic number), the test that a value is
// unique among persons, a field's caption, a person's date field as an expiration date, the values of
// several fields of a credential's owner joined in a given order, and the two counts of definitions.
#include <QColor>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>

namespace mPublic {

// Shown in place of a value in person templates and group edit.
namespace UdfTemplateMarker {
inline const QString AutoUnique = QStringLiteral("<Auto-unique>");
inline const QString AutoSequential = QStringLiteral("<Auto-sequential>");
inline const QString UniqueText = QStringLiteral("<Unique-text>");
inline const QString UniqueNumber = QStringLiteral("<Unique-number>");
}

// The person id of a record not stored yet: every stored person counts against it.
inline constexpr int32_t UnsavedPersonId = -99;
// Automatic unique numbers lie in 1 .. 2^30 - 1.
inline constexpr int32_t MaxAutoUniqueNumber = 1073741823;

// The value a field shows when a record is made: a new number for an automatic field with Generate,
// else its marker; the unique markers only with ShowUniqueMarkers; "" for every other field.
QString InitUDFValue(int16_t FieldNo, bool Generate, bool ShowUniqueMarkers);
// A number no other person holds in the field, drawn at random. Three failed uniqueness tests in a row
// give 0 with one report.
int32_t GetUDFAutoUniqueNumber(int32_t HostUserId, int16_t FieldNo);
// The field's next sequential number, counted up in the database in one statement, so that two
// workstations never hand out one number; 0 when the counter was not advanced.
int32_t GetUDFAutoSequentialNumber(int16_t FieldNo);
// True when no other person holds the value in the field (the value goes to the database bound as
// typed); False when one does or the test failed.
bool IsUniqueUDF(int32_t HostUserId, int16_t FieldNo, const QString& Value);
QString GetUDFCaption(int16_t FieldNo);

// A person's date field read for an expiration.
struct UdfDate {
    enum Kind {
        Date,           // the field holds a date: `value` is its last minute (23:59:00)
        NoDate,         // no row, an empty or missing value, or a value that is no date
        LookupFailed,   // the look-up failed (reported): callers change nothing
    } kind = NoDate;
    QDateTime value;    // Date: the date at 23:59:00; NoDate: midnight of 1 January 2000; else invalid
};
// Midnight of 1 January 2000: the date callers take when the field holds none.
QDateTime NoUdfDate();
UdfDate FetchUDFDate(int32_t HostUserId, int16_t FieldNo);

// The values that the credential's owner holds in the listed fields (decimal numbers separated by
// commas), joined in list order without separators; an entry that names no field adds nothing.
QString FetchConcatenatedUDFValues(int32_t CredentialId, const QString& FieldList);

// A stored value as its field shows it: a date field's date in the short form with two-digit day and
// month and the whole year, any other text (a date field's text that is no date in the stored form
// included) unchanged.
QString ShownUdfValue(int type, const QString& stored);
// The colour of a field's caption from its stored RGB value (red in the low byte).
QColor UdfCaptionColor(int32_t rgb);

// The number of definitions, of all fields and of one tab; 0 when the count was not read.
int16_t GetNumberOfUDFs();
int16_t GetNumberOfUDFsForTab(int16_t Tab);

} // namespace mPublic

namespace core {
// The draw of automatic unique numbers: uniform in [0, 1). Tests install their own; an empty function
// restores the system's generator.
void SetUdfRandomForTests(std::function<double()> draw);
}
