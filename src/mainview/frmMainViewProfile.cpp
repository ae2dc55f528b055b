// How each operator left the main window: the two View switches of the credential list, the node
// selected, the tree pane's height and whether it was open, and the window's height. The switches are
// kept under the operator's id; the rest under the operator's default profile, in existing rows only.
#include "mainview/frmMainView.h"

#include "core/AppState.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/Preferences.h"
#include "core/Reports.h"
#include "folders/mPersonFolderSupport.h"
#include "mainview/ViewProfile.h"
#include "platform/controls/Controls.h"
#include "platform/window/Window.h"

#include <cmath>
#include <limits>

namespace mainview {

// Turns a stored text into a 16-bit whole number by way of a double, so "1200", " 1200 " and
// "1199.8" all give 1200. Text that is no finite number, the empty text included, throws error 13;
// a number outside the 16-bit range throws error 6.
int16_t ProfileInteger(const QString& value)
{
    bool ok = false;
    const double number = value.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        throw platform::ComError(13, QStringLiteral("Type mismatch"), QStringLiteral("Tessivar"));
    // Under the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives
    // 4. The range is tested after rounding, so 32767.4 passes as 32767 while 32767.5 becomes
    // 32768 and overflows.
    const double rounded = std::nearbyint(number);
    if (rounded < std::numeric_limits<int16_t>::min() || rounded > std::numeric_limits<int16_t>::max())
        throw platform::ComError(6, QStringLiteral("Overflow"), QStringLiteral("Tessivar"));
    return static_cast<int16_t>(rounded);
}

// Carries one stored row over into the view. Property names are matched without regard to case and
// an unknown name changes nothing, so rows of other settings under the same object do no harm
// here.
void ApplyProfileProperty(const QString& property, const QString& value, ViewProperties& view)
{
    const bool objectDefault = value == QLatin1String(UseObjectDefault);
    const QString name = property.toLower();
    if (name == QLatin1String("persongrouppane_height")) {
        // A height that cannot be converted throws out of ProfileInteger before the assignment, so
        // the view keeps the height it had.
        view.treeHeight = objectDefault ? int16_t(1200) : ProfileInteger(value);
    } else if (name == QLatin1String("explorerbutton_state")) {
        // The object's default is the button as the window defines it (pressed, the tree open): a new
        // profile does not start with the tree shut.
        if (!objectDefault) view.explorePressed = core::LeadingNumber(value) != 0;
    } else if (name == QLatin1String("mainform_height")) {
        // The default leaves the window height as the caller set it up; the caller resizes only
        // for a height above 0.
        if (objectDefault) return;
        const double height = core::LeadingNumber(value);
        // A height under the designed one, or too large for 32 bits, is dropped without an error.
        // The upper bound has to be tested before the cast, which also cuts off any fraction.
        if (height >= frmMainView::DesignedHeight && height <= std::numeric_limits<int32_t>::max())
            view.windowHeight = static_cast<int32_t>(height);
    }
}

} // namespace mainview

namespace {

constexpr int32_t kMainViewObjectId = mainview::MainViewObjectId;

// The operator's default profile, 0 when there is none.
int32_t defaultProfileOf(int32_t operatorId)
{
    // The order makes the choice repeatable: with several default profiles, the one with the
    // lowest id is taken.
    adodb::Recordset rs = core::DB().Execute(
        QStringLiteral("select ProfileId from Profiles where defaultprofile = 1 and OperatorID = ? order by ProfileId"),
        {operatorId});
    return rs.EOF_() ? 0 : rs.Fields(0).toInt();
}

// The switch procedures report in their own form: the name with the line (0) and the error's source,
// the description in place of the step.
void reportSwitchError(const char* procedure, const platform::ComError& e)
{
    mPublic::DisplayError(e, QStringLiteral("frmMainView.%1(0):%2").arg(QLatin1String(procedure), e.Source()),
                          e.Description());
}

} // namespace

void frmMainView::LoadPersistedSettings()
{
    // The switches go off before the query, so a missing row or a failed read leaves them off
    // rather than at the values of an earlier load.
    core::ShowLastDoorName = false;
    core::ShowLastAccess = false;
    core::ShowUDFSummary = false;
    try {
        adodb::Recordset rs = core::DB().Execute(
            QStringLiteral("select * from Profile_Details where ObjectID = ? and ProfileID = ?"),
            {kMainViewObjectId, core::Host().OperatorId()});
        // The columns are read by position, so with "select *" this loop depends on the column
        // order of Profile_Details: property at 2, value at 3.
        for (; !rs.EOF_(); rs.MoveNext()) {
            const QString property = rs.Fields(2).toString();
            // Just the exact text "1" switches on, which is the form SavePersistedSettings writes.
            const bool on = rs.Fields(3).toString() == QLatin1String("1");
            if (property == QLatin1String("ShowLastDoorName"))
                core::ShowLastDoorName = on;
            else if (property == QLatin1String("ShowLastAccessForUC"))
                core::ShowLastAccess = on;
        }
    } catch (...) {
        reportSwitchError("LoadPersistedSettings", core::toComError(std::current_exception()));
    }
}

// Writes both switches as "1" or "0" for LoadPersistedSettings to read back. An error in the first
// call skips the second and is reported here, not passed on to the caller.
void frmMainView::SavePersistedSettings()
{
    try {
        adodb::Connection& db = core::DB();
        const int32_t operatorId = core::Host().OperatorId();
        const QString procedure = QStringLiteral("YUB_Update_Profile_Persisted_Details");
        db.ExecuteProcedure(procedure, {operatorId, kMainViewObjectId, QStringLiteral("ShowLastDoorName"),
                                        core::ShowLastDoorName ? QStringLiteral("1") : QStringLiteral("0")});
        db.ExecuteProcedure(procedure, {operatorId, kMainViewObjectId, QStringLiteral("ShowLastAccessForUC"),
                                        core::ShowLastAccess ? QStringLiteral("1") : QStringLiteral("0")});
    } catch (...) {
        reportSwitchError("SavePersistedSettings", core::toComError(std::current_exception()));
    }
}

// Gives the key of the node to open with. The Everyone group stands in when there is no default
// profile, no stored row or just the default marker, and it is also the value handed to the frame
// for a failure.
QString frmMainView::LoadPersistedNodeKey()
{
    const QString fallback = mPersonFolderSupport::PersonNodeKey::Group(mPersonFolderSupport::EveryoneGroupId);
    core::ErrorFrame frame(QStringLiteral("frmMainView.LoadPersistedNodeKey"));
    return frame.run(fallback, [&](core::Step& step) {
        step(1);
        const int32_t profile = defaultProfileOf(core::Host().OperatorId());
        if (profile == 0) return fallback;
        step(2);
        // The save methods look up no profile themselves; they write under the id remembered here
        // or in LoadPersistedProperties, and write nothing while it is 0.
        m_DefaultProfileId = profile;
        step(3);
        adodb::Recordset rs = core::DB().Execute(
            QStringLiteral("select Property, Value from Profile_Details where lower(Property) = 'nodekey' and ObjectId = ?"
                           " and ProfileID = ?"),
            {kMainViewObjectId, profile});
        if (rs.EOF_()) return fallback;
        const QString value = rs.Fields(1).toString();
        return value == QLatin1String(mainview::UseObjectDefault) ? fallback : value;
    });
}

// ListNode calls this for each node it has listed. The statement is an update, so a profile
// without a nodekey row stores nothing.
void frmMainView::SavePersistedNodeKey(const QString& NodeKey)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.SavePersistedNodeKey"));
    frame.run([&](core::Step& step) {
        step(1);
        // An operator without a default profile keeps nothing: profile 0 may be another's to read.
        if (m_DefaultProfileId == 0) return;
        step(2);
        core::DB().Execute(QStringLiteral("update Profile_Details set Value = ? where lower(Property) = 'nodekey'"
                                          " and ObjectId = ? and ProfileID = ?"),
                           {NodeKey, kMainViewObjectId, m_DefaultProfileId});
    });
}

void frmMainView::LoadPersistedProperties()
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.LoadPersistedProperties"));
    frame.run([&](core::Step& step) {
        controls::Button explore = tbrSearch->Buttons().Item(QStringLiteral("EXPLORE"));
        // The pane follows the Explore button on every exit, so that a pressed button never shows a
        // shut tree.
        core::OnExit sizePane([&] {
            // With a toolbar 400 high and a tree height of 1200, a pressed button gives a pane of
            // 1600 and a released one 400, which leaves just the toolbar.
            const int toolbarHeight = tbrSearch->Height();
            const bool pressed = explore.Value() == controls::tbrPressed;
            Splitter->Panes(0).setHeight(pressed ? toolbarHeight + m_TreeHeight : toolbarHeight);
        });
        step(1);
        const int32_t profile = defaultProfileOf(core::Host().OperatorId());
        if (profile == 0) return;
        step(2);
        m_DefaultProfileId = profile;
        adodb::Recordset rs = core::DB().Execute(
            QStringLiteral("select Property, Value from Profile_Details where ObjectId = ? and ProfileID = ? order by Property"),
            {kMainViewObjectId, profile});
        step(3);
        mainview::ViewProperties view;
        // The view starts from the present state, so a property without a row keeps its current
        // value when the view is written back below.
        view.treeHeight = m_TreeHeight;
        view.explorePressed = explore.Value() == controls::tbrPressed;
        for (; !rs.EOF_(); rs.MoveNext()) {
            mainview::ApplyProfileProperty(rs.Fields(0).toString(), rs.Fields(1).toString(), view);
            // Each row takes effect at once. If a later row throws, the earlier ones stay in
            // force, and the exit step sizes the pane from the tree height and button state
            // reached so far.
            m_TreeHeight = view.treeHeight;
            explore.setValue(view.explorePressed ? controls::tbrPressed : controls::tbrUnpressed);
            // The stored height is in twips and resize wants pixels; SavePersistedProperties
            // converts the other way.
            if (view.windowHeight > 0) resize(width(), platform::window::twipsToPixelsY(view.windowHeight));
        }
    });
}

void frmMainView::SavePersistedProperties()
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.SavePersistedProperties"));
    frame.run([&](core::Step& step) {
        step(1);
        if (m_DefaultProfileId == 0) return;
        step(2);
        // The tree height is saved apart from the button state, so a window left with the tree
        // shut still remembers how high to open it.
        const bool pressed = tbrSearch->Buttons().Item(QStringLiteral("EXPLORE")).Value() == controls::tbrPressed;
        const struct {
            const char* property;
            QString value;
        } rows[] = {{"PersonGroupPane_Height", QString::number(m_TreeHeight)},
                    {"ExplorerButton_State", pressed ? QStringLiteral("1") : QStringLiteral("0")},
                    {"MainForm_Height", QString::number(platform::window::pixelsToTwipsY(height()))}};
        adodb::Connection& db = core::DB();
        // One update per property, with both sides in lower case so that the spelling in the table
        // does not matter. A property without a row stays unsaved.
        for (const auto& row : rows)
            db.Execute(QStringLiteral("update Profile_Details set Value = ? where lower(Property) = lower(?)"
                                      " and ObjectId = ? and ProfileID = ?"),
                       {row.value, QString::fromLatin1(row.property), kMainViewObjectId, m_DefaultProfileId});
    });
}
