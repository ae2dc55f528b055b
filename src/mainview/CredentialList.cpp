/*
 * Fills credential lists from the database, keeps their rows current and counts persons and
 * credentials for the status bar. A full load and a single-row refresh both pass through
 * SetCredentialRowSubitems, which in turn asks for the function summary and the last access, so a
 * row looks the same however it was reached. Rows are recognised by their Tag, the CredentialId,
 * which is what reselection and removal search for. The procedures that query the database run as
 * numbered steps in an ErrorFrame, while the removal procedures ignore errors row by row.
 */
#include "mainview/CredentialList.h"

#include "core/AppState.h"
#include "core/HostAccess.h"
#include "core/ErrorFrame.h"
#include "core/Reports.h"
#include "credentialops/IDFStrings.h"
#include "mainview/MainViewAccess.h"
#include "platform/controls/ListView.h"
#include "platform/controls/StatusBar.h"
#include "platform/ui/Ui.h"

#include <QDateTime>
#include <QLocale>
#include <QSet>

namespace mPublic {

namespace {

// Widths of the last-access columns while they are shown.
constexpr int kLastAccessWidth = 2000;
constexpr int kLastDoorWidth = 1440;

// Null, zero and text that is not a number count as false; every other number is true, so -1 and 1
// both pass.
bool isTrue(const QVariant& v) { return !v.isNull() && v.toInt() != 0; }

// A date and time in the computer's format: the short date, and the time of day unless it is midnight.
QString dateTimeText(const QVariant& value)
{
    if (value.isNull()) return {};
    const QDateTime dt = value.toDateTime();
    // A value that cannot be read as a date is shown as its own text instead of being dropped.
    if (!dt.isValid()) return value.toString();
    const QLocale locale;
    QString text = locale.toString(dt.date(), QLocale::ShortFormat);
    // A date stored without a time reads as midnight, so 00:00 is taken to mean that no time was
    // given, and an event at exactly midnight shows the date alone.
    if (dt.time() != QTime(0, 0)) text += QLatin1Char(' ') + locale.toString(dt.time(), QLocale::ShortFormat);
    return text;
}

void setSub(controls::ListItem& row, int index, const QString& text) { row.setSubItems(index, text); }

} // namespace

// Works in a fixed order: remember the selection, clear, add the special rows, add the credentials
// under an update lock, then select. The selection comes last because it needs the finished rows.
void LoadCredentialsForUser(controls::ListView& list, int32_t HostUserId, bool KeepSelection, bool NoSpecialRows)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.LoadCredentialsForUser"));
    ui::MousePointerGuard pointer(ui::vbHourglass);
    std::unique_ptr<controls::UpdatesLocked> locked;
    // The lock is taken only in step 5 but lives outside the steps, so that leaving the procedure
    // releases it even when a record fails halfway through the loop.
    core::OnExit cleanUp([&] { locked.reset(); });
    frame.run([&](core::Step& step) {
        step(2);
        // The selected credentials, by id: a refill may put other credentials at their positions.
        QSet<int32_t> selected;
        // This must come before the Clear below, which takes the selected rows away. The tags of
        // selected special rows, -99 and -98, are remembered in the same way.
        if (KeepSelection)
            for (const controls::ListItem& row : list.SelectedItems()) selected.insert(row.Tag().toInt());

        step(3);
        list.ListItems().Clear();
        if (!NoSpecialRows) {
            controls::ListItem add = list.ListItems().Add(0, {}, QStringLiteral(" ") + GetResourceString(630),
                                                          CredentialListImage::AddCredential);
            add.setTag(CRT_NewCredential);
            controls::ListItem fromTemplate = list.ListItems().Add(0, {}, QStringLiteral(" ") + GetResourceString(631),
                                                                   CredentialListImage::AddCredential);
            fromTemplate.setTag(CRT_NewFromTemplate);
        }

        step(4);
        adodb::Recordset rs = core::DB().Execute(
            QStringLiteral("select * from UserCredentials where Istemplate = 0 and HostUserId = ? order by CredentialId"),
            {HostUserId});

        step(5);
        locked = std::make_unique<controls::UpdatesLocked>(list);
        for (; !rs.EOF_(); rs.MoveNext()) {
            controls::ListItem row = list.ListItems().Add(
                0, {}, GetIDFString(int16_t(rs.Fields(QStringLiteral("IDF")).toInt())), CredentialListImage::Credential);
            // Offset 0 because these lists have no person columns ahead: the credential's id goes
            // to sub-item 1.
            SetCredentialRowSubitems(list, row, rs, 0);
        }
        locked.reset();
        rs.Close();

        // The first credential follows the special rows.
        const int firstCredential = NoSpecialRows ? 1 : 3;
        step(6);
        // With special rows and no credentials the count is 2, below 3, so nothing is selected
        // here. With one credential the count is 3 and row 3 is selected. Without special rows an
        // empty list has count 0, below 1.
        if (!KeepSelection && list.ListItems().Count() >= firstCredential && list.ListItems().Count() > 0) {
            // Row 1 is deselected first so that it cannot remain selected beside the first
            // credential. When row 1 is itself the first credential, the next line selects it
            // again.
            list.ListItems().Item(1).setSelected(false);
            list.setSelectedItem(list.ListItems().Item(firstCredential));
        }

        step(7);
        list.setVisible(true);

        step(8);
        if (KeepSelection) {
            for (const int32_t id : selected) {
                // A credential that is no longer in the list gives an empty row and is skipped.
                controls::ListItem row = list.ListItems().FindByTag(id);
                if (row) row.setSelected(true);
            }
        }
    });
}

void SetLastAccessColumnWidths(controls::ListView& list, int16_t SubItemOffset)
{
    // The columns holding sub-items k + 7 and k + 8 are columns k + 8 and k + 9.
    auto& headers = list.ColumnHeaders();
    // Width 0 hides a column but leaves it in place, so the numbering of the columns after it does
    // not change. With offset 0 these are columns 8 and 9.
    headers.Item(SubItemOffset + 8).setWidth(core::ShowLastAccess ? kLastAccessWidth : 0);
    headers.Item(SubItemOffset + 9).setWidth(core::ShowLastAccess ? kLastDoorWidth : 0);
}

// The record must stand on a row, since its fields are read without an EOF test. With an IDF of 0
// or less only the Tag and sub-items k + 1, k + 3 and k + 6 are written; the others keep what they
// held. With offset 3, for example, the id goes to sub-item 4.
void SetCredentialRowSubitems(controls::ListView& list, controls::ListItem& row, const adodb::Recordset& record,
                              int16_t SubItemOffset)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.SetCredentialRowSubitems"));
    frame.run([&](core::Step& step) {
        const int k = SubItemOffset;
        step(1);
        const int32_t credentialId = record.Fields(QStringLiteral("CredentialId")).toInt();
        row.setTag(credentialId);
        setSub(row, k + 1, QString::number(credentialId));

        const int idf = record.Fields(QStringLiteral("IDF")).toInt();
        step(2);
        if (idf > 0) setSub(row, k + 2, GetFunctionSummaryDescription(credentialId));
        step(3);
        setSub(row, k + 3, record.Fields(QStringLiteral("HostDescription")).toString());
        step(4);
        if (idf > 0) {
            // Message 536 stands unless HostIsActivated is set; fdeactivated matters only then and
            // chooses 534 over 535.
            int32_t status = 536;
            if (isTrue(record.Fields(QStringLiteral("HostIsActivated"))))
                status = isTrue(record.Fields(QStringLiteral("fdeactivated"))) ? 534 : 535;
            setSub(row, k + 4, GetResourceString(status));
            setSub(row, k + 5, record.Fields(QStringLiteral("HostStatusComment")).toString());
        }
        step(5);
        // The flag decides, not the date: a date left in the record is not shown while
        // HostExpirationUsed is off.
        setSub(row, k + 6, isTrue(record.Fields(QStringLiteral("HostExpirationUsed")))
                               ? dateTimeText(record.Fields(QStringLiteral("HostExpirationDate")))
                               : GetResourceString(537));
        step(6);
        if (idf <= 0) return;

        step(7);
        SetLastAccessColumnWidths(list, SubItemOffset);
        // The last access costs one stored procedure call for each row, so it is fetched only
        // while the columns are shown. Otherwise both texts are emptied, so that a refreshed row
        // does not keep old values.
        if (core::ShowLastAccess) {
            QString lastAccess, lastDoor;
            GetLastAccessForCredential(credentialId, lastAccess, lastDoor);
            setSub(row, k + 7, lastAccess);
            setSub(row, k + 8, lastDoor);
        } else {
            setSub(row, k + 7, QString());
            setSub(row, k + 8, QString());
        }
        step(8);
        setSub(row, k + 9, isTrue(record.Fields(QStringLiteral("fTagUser"))) ? QStringLiteral("Y") : QStringLiteral("-"));
        setSub(row, k + 10, isTrue(record.Fields(QStringLiteral("fAlertUser"))) ? QStringLiteral("Y") : QStringLiteral("-"));
        setSub(row, k + 11, record.Fields(QStringLiteral("HostCardStamp")).toString());
    });
}

// Runs a query of its own for each credential, so filling a list costs one such query for every
// row with a positive IDF.
QString GetFunctionSummaryDescription(int32_t CredentialId)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.GetFunctionSummaryDescription"));
    QString summary;
    frame.run([&](core::Step& step) {
        step(1);
        // Two rows tell all there is to know: none, one, or more than one.
        adodb::Recordset rs = core::DB().Execute(
            QStringLiteral("select Function from UserCredentialFunctions where CredentialId = ? limit 2"), {CredentialId});
        step(2);
        if (!rs.EOF_()) {
            const int16_t function = int16_t(rs.Fields(0).toInt());
            // The first function is read before moving on, because the move leaves its record. If
            // the move reaches the end, that function is the only one and its name is used; if a
            // second record follows, message 1832 stands for them all.
            rs.MoveNext();
            summary = rs.EOF_() ? core::FunctionSupportObject()->GetFunctionName(function) : GetResourceString(1832);
        }
        step(3);
        rs.Close();
    });
    return summary;
}

void GetLastAccessForCredential(int32_t CredentialId, QString& LastAccess, QString& LastDoor)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.GetLastAccessForCredential"));
    frame.run([&](core::Step& step) {
        step(1);
        // Both results are emptied before the call, so a credential without a record, or a call
        // that fails, does not leave the caller's earlier texts in place.
        LastAccess.clear();
        LastDoor.clear();
        step(2);
        adodb::Recordset rs = core::DB().ExecuteProcedure(
            QStringLiteral("sp_GetLastAccessUserCredentials"), {CredentialId, core::ShowLastDoorName ? 1 : 0});
        step(3);
        if (!rs.EOF_()) {
            LastDoor = rs.Fields(QStringLiteral("lastAddress")).toString();
            // The time is worth showing also when the door is not known.
            LastAccess = dateTimeText(rs.Fields(QStringLiteral("LastAccess")));
        }
        step(4);
        rs.Close();
    });
}

void GetPersonNamesForCredential(int32_t HostUserId, QString& FirstName, QString& LastName)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.GetPersonNamesForCredential"));
    frame.run([&](core::Step& step) {
        step(1);
        FirstName.clear();
        LastName.clear();
        step(2);
        adodb::Recordset rs = core::DB().Execute(
            QStringLiteral("select firstname, lastname from users where HostUserId = ?"), {HostUserId});
        step(3);
        // The two fixed owners are tested before the record, so their names come from the host
        // messages whatever the query returned. A positive id without a record leaves both names
        // empty.
        if (HostUserId == UnassignedOwnerId) {
            LastName = GetResourceString(532);
        } else if (HostUserId == GuestOwnerId) {
            LastName = GetResourceString(533);
        } else if (!rs.EOF_()) {
            FirstName = rs.Fields(QStringLiteral("FirstName")).toString();
            LastName = rs.Fields(QStringLiteral("LastName")).toString();
        }
        step(4);
        rs.Close();
    });
}

// Takes four counts first and writes the panels afterwards, so a query that fails leaves all the
// panels as they were.
void UpdateStatusBar()
{
    core::ErrorFrame frame(QStringLiteral("mPublic.UpdateStatusBar"));
    frame.run([&](core::Step& step) {
        step(1);
        auto count = [](const QString& sql) -> qint64 {
            adodb::Recordset rs = core::DB().Execute(sql);
            const qint64 n = rs.EOF_() ? 0 : rs.Fields(QStringLiteral("count")).toLongLong();
            rs.Close();
            return n;
        };
        const qint64 persons = count(QStringLiteral("select count(HostUserID) as Count from users where isPersontemplate = 0"));
        // The -2 here and the -1 in the next query are GuestOwnerId and UnassignedOwnerId written
        // out in the SQL; a change to those constants must be made here too.
        const qint64 guests = count(QStringLiteral(
            "select count(*) as Count from userCredentials where HostUserId = -2 and IsTemplate = 0"));
        const qint64 unassigned = count(QStringLiteral(
            "select count(*) as Count from userCredentials where HostUserId = -1 and IsTemplate = 0"));
        const qint64 assigned = count(QStringLiteral(
            "select count(*) as Count from usercredentials where HostUserId > 0 and IsTemplate = 0"));

        step(2);
        controls::StatusBar* bar = mainview::MainStatusBar();
        // Without a loaded main window there is no bar, and the counts are dropped.
        if (!bar) return;
        auto& panels = bar->Panels();
        // The panels run persons, assigned, unassigned, guests, which is not the order of the
        // queries above.
        panels.Item(1).setText(GetResourceString(650, QString::number(persons)) + QLatin1Char(' '));
        panels.Item(2).setText(GetResourceString(651, QString::number(assigned)) + QLatin1Char(' '));
        panels.Item(3).setText(GetResourceString(652, QString::number(unassigned)) + QLatin1Char(' '));
        panels.Item(4).setText(GetResourceString(653, QString::number(guests)) + QLatin1Char(' '));
    });
}

// Each step ignores its own errors, so a row that fails does not stop the removal of the rest, and
// the list is shown again at the end in any case.
void RemoveListItemsInCollection(const IdCollection& ids, controls::ListView& list)
{
    ui::MousePointerGuard pointer(ui::vbHourglass);
    core::IgnoreErrors([&] { list.setVisible(false); });
    // Backwards, so that a removal does not move the rows still to be visited.
    int count = 0;
    core::IgnoreErrors([&] { count = list.ListItems().Count(); });
    for (int i = count; i >= 1; --i) {
        core::IgnoreErrors([&] {
            controls::ListItem row = list.ListItems().Item(i);
            const QVariant tag = row.Tag();
            // The tag's decimal text finds the entry, and the stored id must then agree as well:
            // tag 12 needs the key "12" holding 12.
            auto it = ids.constFind(tag.toString());
            if (it != ids.constEnd() && QVariant(*it).toString() == tag.toString()) list.ListItems().Remove(i);
        });
    }
    core::IgnoreErrors([&] { list.setVisible(true); });
}

void RemoveListItemsById(int32_t id, controls::ListView& list)
{
    int count = 0;
    core::IgnoreErrors([&] { count = list.ListItems().Count(); });
    // Visits every row from the last to the first, so several rows with the same id all go and no
    // removal shifts a row still to be checked. A failed count leaves 0 and nothing is visited.
    for (int i = count; i >= 1; --i) {
        core::IgnoreErrors([&] {
            bool ok = false;
            const int32_t tag = list.ListItems().Item(i).Tag().toInt(&ok);
            // A tag that is not a number converts to 0, so without ok it would match an id of 0.
            if (ok && tag == id) list.ListItems().Remove(i);
        });
    }
}

void RefreshCredentialListEntry(controls::ListView& list, controls::ListItem& row, int32_t CredentialId,
                                int16_t SubItemOffset)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.RefreshCredentialListEntry"));
    frame.run([&](core::Step& step) {
        step(1);
        adodb::Recordset rs = core::DB().Execute(
            QStringLiteral("select * from usercredentials where credentialid = ?"), {CredentialId});
        step(2);
        // When the credential no longer exists the row is left as it is; removing it is up to the
        // caller.
        if (!rs.EOF_()) SetCredentialRowSubitems(list, row, rs, SubItemOffset);
        step(3);
        rs.Close();
    });
}

} // namespace mPublic
