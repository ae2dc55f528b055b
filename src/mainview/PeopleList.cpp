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

#include <QHash>

#include <array>
#include <vector>
#include <optional>

namespace mPublic {

namespace {

// The list's columns that a person row fills besides its text (sub-item numbers); a column key the
// list lacks is kept as the error to report.
struct PersonColumns {
    int firstName = -1, middleName = -1, hostUserId = -1;
    std::optional<platform::ComError> missing;

    explicit PersonColumns(controls::ColumnHeadersCollection& headers)
    {
        firstName = subItemOf(headers, QStringLiteral("FirstName"));
        middleName = subItemOf(headers, QStringLiteral("MiddleName"));
        hostUserId = subItemOf(headers, QStringLiteral("HostUserId"));
    }

    int subItemOf(controls::ColumnHeadersCollection& headers, const QString& key)
    {
        try {
            return headers.Item(key).Index() - 1;
        } catch (const platform::ComError& e) {
            if (!missing) missing = e;
            return -1;
        }
    }
};

// Where the values of a people record and the row's columns are, found once per recordset and list:
// a full fill of a large list then costs no look-up by name per row.
struct PersonRowLayout {
    int lastName = -1, firstName = -1, middleName = -1, hostUserId = -1;
    std::array<int, PeopleListUDFColumns> udf{};
    // A column key the list lacks: its value is left out of every row, and the error is reported once,
    // with the first row filled.
    PersonColumns columns;
    mutable bool missingColumnReported = false;

    PersonRowLayout(controls::ColumnHeadersCollection& headers, const adodb::Recordset& record) : columns(headers)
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
        setSubItem(row, layout.columns.firstName, textOf(record, layout.firstName, "FirstName"));
        setSubItem(row, layout.columns.middleName, textOf(record, layout.middleName, "MiddleName"));
        setSubItem(row, layout.columns.hostUserId, textOf(record, layout.hostUserId, "HostUserId"));
        if (layout.columns.missing && !layout.missingColumnReported) {
            layout.missingColumnReported = true;
            throw *layout.columns.missing;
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

// Fills the batch with the persons of the query and, with the summary, their field values: the
// values come from one pass over the field table, merged by person here (a join per field would cost
// an index seek per person and field, several times the read of the persons themselves).
void readPersonRows(controls::ListView& list, hostapi::PersonQuery& query, controls::ListRowsBuilder& rows)
{
    const hostapi::BoundSql persons = PeopleRowsStatement(query);
    if (persons.isEmpty()) return;
    std::unique_ptr<adodb::RowStream> stream = core::DB().Stream(persons.Text, persons.Parameters);
    const PersonColumns columns(list.ColumnHeaders());
    const bool summary = core::ShowUDFSummary;
    // Rows by person id for the merge; a person listed twice has its rows chained.
    QHash<qint64, int> rowOf;
    std::vector<int> nextOfSame;
    const QVariant picture(PeopleListImage::Person);
    // The statement's columns: LastName, FirstName, MiddleName, HostUserId.
    while (stream->next()) {
        const qint64 id = stream->integer(3);
        const int row = rows.add(stream->utf8(0), QVariant(qint32(id)), picture);
        if (columns.firstName > 0) rows.setSubItem(row, columns.firstName, stream->utf8(1));
        if (columns.middleName > 0) rows.setSubItem(row, columns.middleName, stream->utf8(2));
        if (columns.hostUserId > 0) rows.setSubItem(row, columns.hostUserId, stream->utf8(3));
        if (summary) {
            auto it = rowOf.find(id);
            nextOfSame.push_back(it == rowOf.end() ? -1 : it.value());
            rowOf.insert(id, row);
        }
    }
    stream.reset();
    if (columns.missing) {
        // Reported once for the fill, as a row's own fill reports it; every row has the other values.
        core::ErrorFrame frame(QStringLiteral("mPublic.SetPersonRow"));
        frame.run([&](core::Step& step) {
            step(2);
            throw *columns.missing;
        });
    }
    if (!summary || rows.count() == 0) return;

    const hostapi::BoundSql values = FieldValuesStatement(query, rows.count());
    if (values.isEmpty()) return;
    std::unique_ptr<adodb::RowStream> fields = core::DB().Stream(values.Text, values.Parameters);
    while (fields->next()) {
        const qint64 fieldNo = fields->integer(1);
        if (fieldNo < 1 || fieldNo > PeopleListUDFColumns) continue;
        auto it = rowOf.constFind(fields->integer(0));
        if (it == rowOf.constEnd()) continue;   // the whole table was read: not a person of the scope
        const QByteArrayView value = fields->utf8(2);
        for (int row = it.value(); row >= 0; row = nextOfSame[size_t(row)]) rows.setSubItem(row, 3 + int(fieldNo), value);
    }
}

controls::ListItem addSpecialRow(controls::ListView& list, int32_t tag, int32_t message, int image)
{
    controls::ListItem row = list.ListItems().Add(0, {}, QStringLiteral(" ") + GetResourceString(message), image);
    row.setTag(tag);
    return row;
}

// The person query of the node whose people the main window lists.
hostapi::PersonQueryPtr queryOfListedNode()
{
    hostapi::PersonQueryPtr query = mPersonFolderSupport::NewPersonQuery();
    mPersonFolderSupport::SetQueryFromNode(*query, mainview::PeopleScopeNode());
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
        controls::ListRowsBuilder rows(list);
        try {
            readPersonRows(list, query, rows);
        } catch (...) {
            rows.commit();   // the rows read before the error stay listed
            throw;
        }
        step(6);
        rows.commit();
    });
}

hostapi::BoundSql PeopleRowsStatement(hostapi::PersonQuery& query)
{
    hostapi::QueryParts parts;
    query.GetQueryParts(parts);
    if (parts.From.isEmpty()) return {};
    // The scope's From and Where; joins of field values that it may carry are not read, so the
    // engines leave them out.
    return {QStringLiteral("select Users.LastName, Users.FirstName, Users.MiddleName, Users.HostUserId ") + parts.From + parts.Where,
            parts.Parameters()};
}

hostapi::BoundSql FieldValuesStatement(hostapi::PersonQuery& query, int PersonCount)
{
    hostapi::QueryParts parts;
    query.GetQueryParts(parts);
    if (parts.From.isEmpty()) return {};
    const QString fields = QStringLiteral("select UserDefinedFields.UserID, UserDefinedFields.FieldNo, UserDefinedFields.Value "
                                          "from UserDefinedFields ");
    // SQLite reads an IN list by one index seek per person, which for most of a site costs three times a
    // pass over the whole table; PostgreSQL's planner chooses between the two itself.
    if (core::DB().engine() == adodb::Engine::SQLite && PersonCount >= 2000) {
        const qint64 everyone = core::DB().ExecuteScalar(QStringLiteral("select count(*) from Users")).toLongLong();
        if (3 * qint64(PersonCount) >= everyone)
            return {fields + QStringLiteral("where (UserDefinedFields.FieldNo + 0) between 1 and %1").arg(PeopleListUDFColumns), {}};
    }
    return {fields + QStringLiteral("where UserDefinedFields.FieldNo between 1 and %1 and UserDefinedFields.UserID in "
                                    "(select Users.HostUserId ").arg(PeopleListUDFColumns)
                + parts.From + parts.Where + QLatin1Char(')'),
            parts.Parameters()};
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
        hostapi::PersonQueryPtr query = queryOfListedNode();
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
