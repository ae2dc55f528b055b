// The operators' remembered view of the main window: the procedure that stores a value, and the rows
// a profile is made with.
#include "host/Registrars.h"

namespace host {

namespace {

// YUB_Update_Profile_Persisted_Details(ProfileID, ObjectID, Property, Value): updates the row, or adds it.
adodb::Recordset updateProfilePersistedDetails(adodb::ProcedureCall& call)
{
    const QVariantList key = {call.arg(0).toInt(), call.arg(1).toInt(), call.arg(2).toString()};
    const int changed = call.connection.ExecuteNonQuery(
        QStringLiteral("update Profile_Details set Value = ? where ProfileID = ? and ObjectID = ? and lower(Property) = lower(?)"),
        QVariantList{call.arg(3).toString()} + key);
    if (changed == 0)
        call.connection.Execute(QStringLiteral("insert into Profile_Details (ProfileID, ObjectID, Property, Value) values (?, ?, ?, ?)"),
                                key + QVariantList{call.arg(3).toString()});
    return adodb::Recordset();
}

// A default profile holds the main window's rows with "Use Object Default", as the host product makes
// them with the profile; the demo's operators keep a tree pane as high as the window's designed tree
// (3615 twips), which shows the demo's groups and folders, where the object's default shows four rows.
void fillMainViewProfileRows(adodb::Connection& c, const DemoOptions&)
{
    const auto profiles =
        c.Execute(QStringLiteral("select ProfileId from Profiles where defaultprofile = 1 order by ProfileId")).ReadAll();
    for (const QVariantList& profile : profiles)
        for (const char* property : {"NodeKey", "PersonGroupPane_Height", "ExplorerButton_State", "MainForm_Height"}) {
            const bool tree = QLatin1String(property) == QLatin1String("PersonGroupPane_Height");
            c.Execute(QStringLiteral("insert into Profile_Details (ProfileID, ObjectID, Property, Value) values (?, 11, ?, ?)"),
                      {profile.value(0).toInt(), QString::fromLatin1(property),
                       tree ? QStringLiteral("3615") : QStringLiteral("Use Object Default")});
        }
}

const Procedure updateProfile{QStringLiteral("YUB_Update_Profile_Persisted_Details"), updateProfilePersistedDetails};
// After the operators and their profiles.
const DemoFiller profileRows{1001, fillMainViewProfileRows};

} // namespace

} // namespace host
