// Demo fields on the person editor's first two field tabs, with values for every person, and a
// customised caption for the first field tab.
#include "host/Registrars.h"

#include <QDate>

namespace host {
namespace {

void exec(adodb::Connection& c, const char* sql, const QVariantList& params = {}) { c.Execute(QString::fromUtf8(sql), params); }

void fillPersonTabs(adodb::Connection& c, const DemoOptions&)
{
    struct Field { int no; const char* caption; int type; int tab; int color; const char* list; };
    // Caption colours are values of the setup dialog's palette (RGB, red in the low byte), so that its
    // Color column names them.
    constexpr int red = 0x0000FF, navy = 0x800000;
    const Field fields[] = {
        {15, "Badge Colour", 2, 1, red, "Red\r\nGreen\r\nBlue\r\nYellow"},   // pick-only list
        {16, "Shift", 4, 1, 0, "Day\r\nEvening\r\nNight\r\nWeekend"},         // drop-down, descending
        {17, "Induction Date", 7, 1, 0, ""},
        {18, "Locker Number", 11, 2, navy, ""},                               // automatic sequential number
        {19, "Parking Permit", 12, 2, 0, ""},                                 // unique text
    };
    for (const auto& f : fields)
        exec(c, "insert into UserDefinedFieldSetup (FieldNo, caption, Type, Required, color, Tab, ListDefaults, AutoSequentialValue)"
                " values (?, ?, ?, 0, ?, ?, ?, 0)",
             {f.no, QString::fromUtf8(f.caption), f.type, f.color, f.tab, QString::fromUtf8(f.list)});

    QVector<std::pair<int32_t, bool>> users;   // id, is a template
    auto rs = c.Execute(QStringLiteral("select HostUserId, IsPersonTemplate from Users order by HostUserId"));
    for (; !rs.EOF_(); rs.MoveNext()) users.append({rs.Fields(0).toInt(), rs.Fields(1).toInt() != 0});
    rs.Close();

    const char* colours[] = {"Red", "Green", "Blue", "Yellow"};
    const char* shifts[] = {"Day", "Evening", "Night", "Weekend"};
    int locker = 0;
    for (const auto& [id, isTemplate] : users) {
        QString values[5];
        if (!isTemplate) {
            // Person 3 keeps a colour that has since left the list.
            values[0] = id == 3 ? QStringLiteral("Purple") : QString::fromUtf8(colours[id % 4]);
            values[1] = QString::fromUtf8(shifts[(id / 3) % 4]);
            values[2] = QDate(2020, 3, 2).addDays(id * 11).toString(QStringLiteral("yyyy-MM-dd"));
            values[3] = QString::number(++locker);
            if (id % 3 != 0) values[4] = QStringLiteral("P-%1").arg(500 + id);
        }
        exec(c, "insert into UserDefinedFields (UserID, FieldNo, Value) values (?, 15, ?), (?, 16, ?), (?, 17, ?),"
                " (?, 18, ?), (?, 19, ?)",
             {id, values[0], id, values[1], id, values[2], id, values[3], id, values[4]});
    }
    exec(c, "update UserDefinedFieldSetup set AutoSequentialValue = ? where FieldNo = 18", {locker});

    // The first field tab (caption index 2) as this site calls it.
    exec(c, "insert into PersonFormTabCaptions (ResourceIndex, ProgramVersion, NewValue, ResourceDefault)"
            " values (2, '1.0.0', 'Site Details', 'Tab 1')");
}

// After the persons and their fourteen General-tab values.
const DemoFiller personTabs{160, fillPersonTabs};

} // namespace
} // namespace host
