/*
 * Reads the display names of the credential types from the database into a shared array and
 * answers them by code. InitSharedData starts the load on its first call, and GetIDFString then
 * reads the array without touching the database.
 */
#include "credentialops/IDFStrings.h"

#include "core/AppState.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"

namespace mPublic {

namespace {

bool& namesRequested()
{
    static bool requested = false;
    return requested;
}

// Clearing the flag together with the names makes the next InitSharedData after a reset load them
// again; otherwise they would stay empty.
const bool registered = [] {
    core::AddResetHook([] {
        namesRequested() = false;
        IDFNames.fill(QString());
        g_MainView = nullptr;
    });
    return true;
}();

[[noreturn]] void subscriptOutOfRange()
{
    throw platform::ComError(platform::errnum::SubscriptOutOfRange, QStringLiteral("Subscript out of range"),
                             QStringLiteral("Tessivar"));
}

} // namespace

void InitSharedData(QWidget* MainView)
{
    if (MainView) g_MainView = MainView;
    if (namesRequested()) return;
    // Set before the load, so that a failed load is not repeated by every later caller.
    namesRequested() = true;
    LoadIDFStrings();
}

void LoadIDFStrings()
{
    core::ErrorFrame frame(QStringLiteral("mPublic.LoadIDFStrings"));
    frame.run([&](core::Step& step) {
        step(1);
        adodb::Recordset rs = core::DB().Execute(
            QStringLiteral("select IDF, ResourceStrings.Value as Name, ResourceStrings.DefaultValue as DefaultName "
                           "from HostIDFStrings inner join ResourceStrings on "
                           "HostIDFStrings.ResourceID = ResourceStrings.ResourceID "
                           "order by IDF"));
        // Registered before the loop, so the recordset is also closed when a row raises an error.
        core::OnExit close([&] { rs.Close(); });
        step(2);
        const bool customized = core::Host().EnableCustomize();
        for (; !rs.EOF_(); rs.MoveNext()) {
            const int idf = rs.Fields(QStringLiteral("IDF")).toInt();
            // Checked before the code is used as an index. A code of 8 ends the load with error 9,
            // and names stored from earlier rows stay.
            if (idf < 0 || idf >= IDFCount) subscriptOutOfRange();
            const QString name = rs.Fields(QStringLiteral("Name")).toString();
            IDFNames[idf] = customized && !name.isEmpty() ? name : rs.Fields(QStringLiteral("DefaultName")).toString();
        }
        step(3);
    });
}

QString GetIDFString(int16_t IDF)
{
    if (IDF < 0 || IDF >= IDFCount) subscriptOutOfRange();
    return IDFNames[IDF];
}

} // namespace mPublic
