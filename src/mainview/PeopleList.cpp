#include "mainview/PeopleList.h"

#include "core/AppState.h"
#include "core/HostAccess.h"
#include "core/ErrorFrame.h"
#include "core/Reports.h"
#include "folders/PersonSearchNodes.h"
#include "mainview/CredentialList.h"
#include "mainview/MainViewAccess.h"
#include "platform/controls/ListView.h"
#include "platform/controls/TreeView.h"
#include "platform/ui/Ui.h"

#include <array>
#include <optional>

namespace mPublic {

namespace {

// Where the values of a people record and the row's columns are, found once per recordset and list:
// a full fill of a large list then costs no look-up by name per row.
struct PersonRowLayout {
    int lastName = -1, firstName = -1, middleName = -1, hostUserId = -1;
    std::array<int, PeopleListUDFColumns> udf{};
    int firstNameSub = -1, middleNameSub = -1, hostUserIdSub = -1;
    // A column key the list lacks: its value is left out of every row, and the error is reported once,
    // with the first row filled.
    std::optional<platform::ComError> missingColumn;
    mutable bool missingColumnReported = false;

    PersonRowLayout(controls::ColumnHeadersCollection& headers, const adodb::Recordset& record)
    {
        const int count = record.FieldCount();
        udf.fill(-1);
        for (int i = 0; i < count; ++i) {
            const QString name = record.FieldName(i).toLower();
            if (name == QLatin1String("lastname")) lastName = i;
            else if (name == QLatin1String("firstname")) firstName = i;
            else if (name == QLatin1String("middlename")) middleName = i;
            else if (name == QLatin1String("hostuserid")) hostUserId = i;
            else if (name.startsWith(QLatin1String("udf"))) {
                bool ok = false;
                const int n = name.mid(3).toInt(&ok);
                if (ok && n >= 1 && n <= PeopleListUDFColumns) udf[n - 1] = i;
            }
        }
        // Columns are found by their keys; sub-item = the column's position less one.
        firstNameSub = subItemOf(headers, QStringLiteral("FirstName"));
        middleNameSub = subItemOf(headers, QStringLiteral("MiddleName"));
        hostUserIdSub = subItemOf(headers, QStringLiteral("HostUserId"));
    }

    int subItemOf(controls::ColumnHeadersCollection& headers, const QString& key)
    {
        try {
            return headers.Item(key).Index() - 1;
        } catch (const platform::ComError& e) {
            if (!missingColumn) missingColumn = e;
            return -1;
        }
    }
};

void setSubItem(controls::ListItem& row, int subItem, const QString& text)
{
    if (subItem > 0) row.setSubItems(subItem, text);
}

// A field as text; a database NULL reads as the empty text.
QString textOf(const adodb::Recordset& record, int index, const char* name)
{
    if (index < 0) return record.Fields(QString::fromLatin1(name)).toString();   // raises: no such field
    return record.Fields(index).toString();
}

void fillPersonRow(const PersonRowLayout& layout, controls::ListItem& row, const adodb::Recordset& record)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.SetPersonRow"));
    frame.run([&](core::Step& step) {
        step(1);
        row.setText(textOf(record, layout.lastName, "LastName"));
        row.setTag(layout.hostUserId < 0 ? record.Fields(QStringLiteral("HostUserId")) : record.Fields(layout.hostUserId));
        step(2);
        setSubItem(row, layout.firstNameSub, textOf(record, layout.firstName, "FirstName"));
        setSubItem(row, layout.middleNameSub, textOf(record, layout.middleName, "MiddleName"));
        setSubItem(row, layout.hostUserIdSub, textOf(record, layout.hostUserId, "HostUserId"));
        if (layout.missingColumn && !layout.missingColumnReported) {
            layout.missingColumnReported = true;
            throw *layout.missingColumn;
        }
        step(3);
        // Without the summary the record is not asked for the field values.
        if (!core::ShowUDFSummary) return;
        for (int n = 1; n <= PeopleListUDFColumns; ++n) {
            const int index = layout.udf[n - 1];
            row.setSubItems(3 + n, index < 0 ? record.Fields(QStringLiteral("UDF%1").arg(n)).toString()
                                             : record.Fields(index).toString());
        }
    });
}

controls::ListItem addSpecialRow(controls::ListView& list, int32_t tag, int32_t message, int image)
{
    controls::ListItem row = list.ListItems().Add(0, {}, QStringLiteral(" ") + GetResourceString(message), image);
    row.setTag(tag);
    return row;
}

// The person query of the main window's selected tree node.
hostapi::PersonQueryPtr queryOfSelectedNode()
{
    hostapi::PersonQueryPtr query = mPersonFolderSupport::NewPersonQuery();
    controls::TreeView* tree = mainview::PeopleScopeTree();
    mPersonFolderSupport::SetQueryFromNode(*query, tree ? tree->SelectedItem() : controls::Node());
    return query;
}

// The person's row query, read; false when no query could be built (the failure has been reported).
bool openPersonRow(int32_t hostUserId, adodb::Recordset& rs)
{
    const hostapi::BoundSql sql = BuildSetPersonRowQuery(hostUserId);
    if (sql.isEmpty()) return false;
    rs = core::DB().Execute(sql.Text, sql.Parameters);
    return true;
}

} // namespace

void LoadPeopleListV3(controls::ListView& list, hostapi::PersonQuery& query, bool NoSpecialRows)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.LoadPeopleListV3"));
    ui::MousePointerGuard pointer(ui::vbHourglass);
    std::unique_ptr<controls::UpdatesLocked> locked;
    // The clean-up of every exit: sorting on (the rows are ordered once, by the list's sort column and
    // order), the list shown and painted again, the status bar recounted.
    core::OnExit cleanUp([&] {
        core::IgnoreErrors([&] { list.setSorted(true); });
        core::IgnoreErrors([&] { list.setVisible(true); });
        locked.reset();
        UpdateStatusBar();
    });
    frame.run([&](core::Step& step) {
        step(2);
        list.ListItems().Clear();
        list.setSorted(false);
        list.setVisible(false);
        locked = std::make_unique<controls::UpdatesLocked>(list);
        list.Refresh();

        step(3);
        int32_t everyone = 0;
        const hostapi::BoundSql sql = query.GetQuery(everyone);
        if (sql.isEmpty()) return;

        step(4);
        if (!NoSpecialRows) {
            addSpecialRow(list, PRT_AddPerson, 3040, PeopleListImage::AddPerson);
            addSpecialRow(list, PRT_AddPersonFromTemplate, 3309, PeopleListImage::AddPerson);
            if (query.Scope() != hostapi::PQS_Folder) {
                addSpecialRow(list, PRT_UnassignedCredentials, 3310, PeopleListImage::OwnerlessCredentials);
                addSpecialRow(list, PRT_GuestCredentials, 3311, PeopleListImage::OwnerlessCredentials);
            }
        }

        step(5);
        adodb::Recordset rs = core::DB().Execute(sql.Text, sql.Parameters);
        if (!rs.EOF_()) {
            const PersonRowLayout layout(list.ColumnHeaders(), rs);
            auto& items = list.ListItems();
            for (; !rs.EOF_(); rs.MoveNext()) {
                controls::ListItem row = items.Add(0, {}, textOf(rs, layout.lastName, "LastName"), PeopleListImage::Person);
                fillPersonRow(layout, row, rs);
                row.setSelected(false);
            }
        }
        step(6);
        rs.Close();
    });
}

void LoadPeopleListHeader(controls::ListView& list, bool Refresh)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.LoadPeopleListHeader"));
    frame.run([&](core::Step& step) {
        step(1);
        adodb::Recordset rs = core::DB().Execute(
            QStringLiteral("select * from userdefinedfieldsetup  where fieldno < 15 order by fieldno"));
        step(2);
        for (; !rs.EOF_(); rs.MoveNext()) {
            const int fieldNo = rs.Fields(QStringLiteral("FieldNo")).toInt();
            const QString caption = rs.Fields(QStringLiteral("caption")).toString();
            if (Refresh)
                list.ColumnHeaders().Item(fieldNo + 4).setText(caption);
            else
                list.ColumnHeaders().Add(0, QStringLiteral("UDF%1").arg(fieldNo), caption);
        }
        rs.Close();
    });
}

void SetPersonRow(controls::ColumnHeadersCollection& headers, controls::ListItem& row, const adodb::Recordset& record)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.SetPersonRow"));
    frame.run([&](core::Step& step) {
        step(1);
        const PersonRowLayout layout(headers, record);
        fillPersonRow(layout, row, record);
    });
}

hostapi::BoundSql BuildSetPersonRowQuery(int32_t HostUserId)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.BuildSetPersonRowQuery"));
    return frame.run(hostapi::BoundSql{}, [&](core::Step& step) {
        step(1);
        hostapi::PersonQueryPtr query = queryOfSelectedNode();
        step(4);
        int32_t id = HostUserId;
        return query->GetQuery(id);
    });
}

void AddPersonToPersonList(controls::ListView& list, int32_t HostUserId)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.AddPersonToPersonList"));
    ui::MousePointerGuard pointer(ui::vbHourglass);
    core::OnExit cleanUp([&] { list.setVisible(true); });
    frame.run([&](core::Step& step) {
        step(2);
        adodb::Recordset rs;
        if (!openPersonRow(HostUserId, rs)) return;
        step(3);
        if (!rs.EOF_()) {
            const PersonRowLayout layout(list.ColumnHeaders(), rs);
            controls::ListItem row = list.ListItems().Add(0, {}, textOf(rs, layout.lastName, "LastName"), PeopleListImage::Person);
            fillPersonRow(layout, row, rs);
        }
        rs.Close();
    });
}

void UpdatePersonInPersonList(controls::ListView& list, int32_t HostUserId)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.UpdatePersonInPersonList"));
    ui::MousePointerGuard pointer(ui::vbHourglass);
    core::OnExit cleanUp([&] { list.setVisible(true); });
    frame.run([&](core::Step& step) {
        step(1);
        // Without a query nothing tells whether the person left the scope: the row stays.
        adodb::Recordset rs;
        if (!openPersonRow(HostUserId, rs)) return;
        controls::ListItem row = list.ListItems().FindByTag(HostUserId);
        if (rs.EOF_()) {
            step(2);
            // Gone, or no longer inside the scope.
            if (row) list.ListItems().Remove(row);
        } else {
            step(3);
            if (row) {
                const PersonRowLayout layout(list.ColumnHeaders(), rs);
                row.setText(textOf(rs, layout.lastName, "LastName"));
                fillPersonRow(layout, row, rs);
            } else {
                rs.Close();
                AddPersonToPersonList(list, HostUserId);
            }
        }
        step(4);
        rs.Close();
    });
}

void DeletePersonFromPersonList(controls::ListView& list, int32_t HostUserId)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.DeletePersonFromPersonList"));
    frame.run([&](core::Step& step) {
        step(1);
        controls::ListItem row = list.ListItems().FindByTag(HostUserId);
        if (row) list.ListItems().Remove(row);
    });
}

int16_t GetSelectCount(controls::ListView& list, bool StopAtTwo)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.GetSelectCount"));
    return frame.run(int16_t(0), [&](core::Step& step) -> int16_t {
        step(1);
        if (!list.MultiSelect()) return list.SelectedItem() ? 1 : 0;
        // The selected rows in list order are the selected ones of a walk over all rows.
        int32_t count = 0;
        for (const controls::ListItem& row : list.SelectedItems()) {
            bool ok = false;
            const int32_t tag = row.Tag().toInt(&ok);
            if (!ok || tag <= 0) continue;
            ++count;
            if (StopAtTwo && count > 1) return 2;
        }
        return int16_t(qMin<int32_t>(count, 32767));
    });
}

void ClearAllSelectedListItems(controls::ListView& list)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.ClearAllSelectedListItems"));
    frame.run([&](core::Step& step) {
        step(1);
        for (controls::ListItem& row : list.SelectedItems()) row.setSelected(false);
    });
}

} // namespace mPublic
