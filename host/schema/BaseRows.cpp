// The rows every database holds, with or without demo data: the group of all persons, the two shared
// images (JPEG files), the built-in credential template, the user-defined fields 1 to 14, the preferences and
// global properties the component reads, and the names of the credential types.
#include "host/DemoImages.h"
#include "host/Registrars.h"
#include "host/SchemaWords.h"

namespace host {
namespace {

bool exists(adodb::Connection& c, const QString& sql, const QVariantList& params)
{
    return !c.Execute(sql, params).EOF_();
}

// Inserts the row unless the key is there already (a database set up before this step was added).
void ensure(adodb::Connection& c, const QString& existsSql, const QVariantList& key, const QString& insertSql,
            const QVariantList& values)
{
    if (!exists(c, existsSql, key)) c.Execute(insertSql, values);
}

void createBaseRows(adodb::Connection& c)
{
    ensure(c, QStringLiteral("select 1 from PersonGroups where PersonGroupId = 1"), {},
           QStringLiteral("insert into PersonGroups (PersonGroupId, GroupName) values (1, 'Everyone')"), {});
    ensure(c, QStringLiteral("select 1 from UserImages where UserImageId = 1"), {},
           QStringLiteral("insert into UserImages (UserImageId, Image) values (1, ?)"), {NoPhotoImageBytes()});
    ensure(c, QStringLiteral("select 1 from UserImages where UserImageId = 2"), {},
           QStringLiteral("insert into UserImages (UserImageId, Image) values (2, ?)"), {NoSignatureImageBytes()});
    // The built-in credential template: a card credential, print and issue control off.
    ensure(c, QStringLiteral("select 1 from UserCredentials where CredentialId = 1"), {},
           QStringLiteral("insert into UserCredentials (CredentialId, HostUserId, IsTemplate, IDF, HostDescription) values (1, 0, 1, 2, ?)"),
           {QStringLiteral("Default Credential Template")});
    for (int field = 1; field <= 14; ++field)
        ensure(c, QStringLiteral("select 1 from UserDefinedFieldSetup where FieldNo = ?"), {field},
               QStringLiteral("insert into UserDefinedFieldSetup (FieldNo, caption, Type, Required, color, Tab, ListDefaults, AutoSequentialValue)"
                              " values (?, ?, -1, 0, 0, 0, '', 0)"),
               {field, QStringLiteral("User Defined Field %1").arg(field)});
    struct Setting { const char* table; const char* name; const char* value; };
    const Setting settings[] = {
        {"TSPreferences", "QuickFindQuerySize", "10"},
        {"TSPreferences", "AutoUDFNameParse", "0"},
        {"MiscProperties", "TSRootName", ""},
        {"MiscProperties", "EnableDetailedLogging", "0"},
    };
    for (const auto& s : settings)
        ensure(c, QStringLiteral("select 1 from %1 where Name = ?").arg(QLatin1String(s.table)), {QString::fromUtf8(s.name)},
               QStringLiteral("insert into %1 (Name, Value) values (?, ?)").arg(QLatin1String(s.table)),
               {QString::fromUtf8(s.name), QString::fromUtf8(s.value)});
    ensure(c, QStringLiteral("select 1 from Registry where Application = 'Korvex' and Property = 'EnableBiometrics'"), {},
           QStringLiteral("insert into Registry (Application, Property, Value) values ('Korvex', 'EnableBiometrics', '0')"), {});
    for (int idf = 0; idf <= 7; ++idf)
        ensure(c, QStringLiteral("select 1 from HostIDFStrings where IDF = ?"), {idf},
               QStringLiteral("insert into HostIDFStrings (IDF, ResourceID) values (?, ?)"), {idf, 90200 + idf});

    sql::syncKeySequence(c, QStringLiteral("PersonGroups"), QStringLiteral("PersonGroupId"));
    sql::syncKeySequence(c, QStringLiteral("UserImages"), QStringLiteral("UserImageId"));
    sql::syncKeySequence(c, QStringLiteral("UserCredentials"), QStringLiteral("CredentialId"));
}

const Migration baseRows{2, QStringLiteral("rows every database holds"), createBaseRows};

} // namespace
} // namespace host
