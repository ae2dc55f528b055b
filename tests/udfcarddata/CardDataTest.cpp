// The card data of a credential made from its holder's numeric user-defined fields: the mapping's
// load, the operator's choice in the window, the answers to the editor and the save.
#include "core/AppState.h"
#include "host/Registrars.h"
#include "lifecycle/frmConcatenateUDFs.h"
#include "support/ComponentHelpers.h"
#include "support/HostFixture.h"
#include "support/RecordingEditor.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::processDeferredDeletes;
using testsupport::reportedProcedures;
using Mapping = RecordingEditor::Mapping;

namespace {

// One list row in a form that can be compared. The number is the field number stored under
// Qt::UserRole, so a row with the right caption but the wrong field is still noticed.
struct Entry {
    QString text;
    int number;
    bool ticked;
    bool operator==(const Entry& o) const { return text == o.text && number == o.number && ticked == o.ticked; }
    friend void PrintTo(const Entry& e, std::ostream* os)
    {
        *os << "{" << e.text.toStdString() << ", " << e.number << ", " << (e.ticked ? "ticked" : "-") << "}";
    }
};

// Reads the rows from top to bottom, so comparing two results also checks their order.
QVector<Entry> entries(const QListWidget& list)
{
    QVector<Entry> out;
    for (int i = 0; i < list.count(); ++i) {
        const QListWidgetItem* item = list.item(i);
        out.append({item->text(), item->data(Qt::UserRole).toInt(), item->checkState() == Qt::Checked});
    }
    return out;
}

// Changes the item directly rather than by a click. The row must exist, because item() returns
// null outside the list.
void tick(QListWidget& list, int row, bool on = true) { list.item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked); }
// Makes the row both current and the sole selected one, whatever was selected before.
void select(QListWidget& list, int row) { list.setCurrentRow(row, QItemSelectionModel::ClearAndSelect); }

// Runs the mapping window against real table rows. A test loads a mapping, plays the operator on
// lstDisplay and then checks lstCache, the editor's answers and the table. lstCache holds the
// mapping that counts and that SaveMapping writes; lstDisplay is the operator's working copy,
// taken over only by OK.
class CardData : public HostFixture {
protected:
    // Set in the constructor because HostFixture::SetUp reads the options.
    CardData() { options.demoData = false; }
    void SetUp() override
    {
        // The base set-up must come first: it creates both the host that connectComponent
        // publishes and the database it opens.
        HostFixture::SetUp();
        core::ResetAppStateForTests();
        connectComponent();
        // Numbers of every kind, a date and a unique text; the others are text fields.
        struct Field { int no; int type; const char* caption; } fields[] = {
            {3, 8, "Badge Number"}, {7, 9, "Payroll"}, {9, 10, "Locker"}, {11, 11, "Sequence"},
            {10, 7, "Start Date"}, {12, 12, "Code Name"}};
        // These are updates, so the rows must already exist from the database set-up. Fields 3, 7,
        // 9 and 11 are the ones the window should offer; 10 and 12 are there to show that a date
        // and a text are left out.
        for (const auto& f : fields)
            hostDb().Execute(QStringLiteral("update UserDefinedFieldSetup set Type = ?, caption = ? where FieldNo = ?"),
                             {f.type, QString::fromUtf8(f.caption), f.no});
    }
    void TearDown() override
    {
        // The window is unloaded while the host, the database and the editor it answers still
        // exist.
        frmConcatenateUDFs::Unload();
        processDeferredDeletes();
        core::ResetAppStateForTests();
        HostFixture::TearDown();
    }

    // The parent is set before the load, because LoadMapping itself answers the editor. The
    // reference is to the shared instance and must not be used after Unload.
    frmConcatenateUDFs& load(int32_t credentialId)
    {
        frmConcatenateUDFs& w = frmConcatenateUDFs::instance();
        w.setParentForm(&editor);
        w.LoadMapping(credentialId);
        return w;
    }
    // Shows the window; `operate` plays the operator inside the modal showing.
    void show(frmConcatenateUDFs& w, const std::function<void(frmConcatenateUDFs&)>& operate)
    {
        // Runs in place of the modal loop, inside ShowForm. The window is shown here so that
        // clicks and keys reach a visible widget, and the operator's actions are over before
        // ShowForm returns.
        boxes.onModal = [&](QDialog* dialog) {
            EXPECT_EQ(dialog, &w);
            w.show();
            operate(w);
            return 0;
        };
        w.ShowForm();
        // The hook captures this function's arguments by reference, so it must not outlive the
        // call.
        boxes.onModal = nullptr;
    }
    // Returns {field number, order index} pairs by order index, read over the host's own
    // connection and so independent of the window's state. A credential without rows gives an
    // empty list.
    QVector<QVector<int>> stored(int32_t credentialId)
    {
        QVector<QVector<int>> rows;
        auto rs = hostDb().Execute(QStringLiteral("select UDFNumber, OrderIndex from TSCancatenatedUDFCardData"
                                                  " where CredentialID = ? order by OrderIndex"),
                                   {credentialId});
        for (; !rs.EOF_(); rs.MoveNext()) rows.append({rs.Fields(0).toInt(), rs.Fields(1).toInt()});
        return rows;
    }
    // Writes {field number, order index} pairs straight to the table, without the window, so a
    // test can also store a field that does not exist.
    void storeMapping(int32_t credentialId, const QVector<QVector<int>>& rows)
    {
        for (const auto& r : rows)
            hostDb().Execute(QStringLiteral("insert into TSCancatenatedUDFCardData (CredentialID, UDFNumber, OrderIndex) values (?, ?, ?)"),
                             {credentialId, r[0], r[1]});
    }

    RecordingEditor editor;
};

// The four offered fields in ascending field number, the order in which the window lists fields
// that are not mapped.
const Entry kBadge{QStringLiteral("Badge Number"), 3, false};
const Entry kPayroll{QStringLiteral("Payroll"), 7, false};
const Entry kLocker{QStringLiteral("Locker"), 9, false};
const Entry kSequence{QStringLiteral("Sequence"), 11, false};
// Takes its argument by value, so the shared constants stay unticked.
Entry ticked(Entry e) { e.ticked = true; return e; }

} // namespace

// With no stored rows the editor is still answered, with count 0 and an empty summary, and both
// lists start out equal. The date field 10 and the text field 12 must not appear.
TEST_F(CardData, ACredentialWithoutMappingOffersTheNumericFieldsUnticked)
{
    frmConcatenateUDFs& w = load(5);
    EXPECT_FALSE(w.isVisible());   // loading does not show the window
    EXPECT_EQ(entries(*w.lstCache), (QVector<Entry>{kBadge, kPayroll, kLocker, kSequence}));
    EXPECT_EQ(entries(*w.lstDisplay), entries(*w.lstCache));
    EXPECT_EQ(editor.mappings, (QVector<Mapping>{{0, QString(), QStringLiteral("LOADMAPPING")}}));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Concatenate UDFs "));
    EXPECT_TRUE(boxes.messages().isEmpty());
}

// Follows one mapping all the way round. Fields 3 and 7 are ticked and 7 is moved above 3, so the
// summary is "7,3" and the rows stored are 7 with index 1 and 3 with index 2.
TEST_F(CardData, TheOperatorsOrderIsAnsweredSavedAndLoadedBack)
{
    frmConcatenateUDFs& w = load(5);
    show(w, [](frmConcatenateUDFs& w) {
        tick(*w.lstDisplay, 0);            // 3
        tick(*w.lstDisplay, 1);            // 7
        select(*w.lstDisplay, 1);
        QTest::mouseClick(w.Command1[0], Qt::LeftButton);   // 7 above 3, with its tick
        // The selection follows the moved entry, so a second click would move the same field on.
        EXPECT_EQ(w.lstDisplay->currentRow(), 0);
        QTest::mouseClick(w.OKButton, Qt::LeftButton);
    });
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(editor.mappings.last(), (Mapping{2, QStringLiteral("7,3"), QStringLiteral("OPERATORINPUT")}));
    // Unticked entries keep their places and take no order index.
    EXPECT_EQ(entries(*w.lstCache), (QVector<Entry>{ticked(kPayroll), ticked(kBadge), kLocker, kSequence}));

    w.SaveMapping(5);
    EXPECT_EQ(stored(5), (QVector<QVector<int>>{{7, 1}, {3, 2}}));

    // Drops the window so that the next load builds a new one; what it then shows can only come
    // from the table.
    frmConcatenateUDFs::Unload();
    processDeferredDeletes();
    editor.mappings.clear();
    frmConcatenateUDFs& again = load(5);
    EXPECT_EQ(entries(*again.lstCache), (QVector<Entry>{ticked(kPayroll), ticked(kBadge), kLocker, kSequence}));
    EXPECT_EQ(editor.mappings, (QVector<Mapping>{{2, QStringLiteral("7,3"), QStringLiteral("LOADMAPPING")}}));
}

TEST_F(CardData, MovesAtTheEndsOrWithoutASelectionChangeNothing)
{
    frmConcatenateUDFs& w = load(5);
    tick(*w.lstDisplay, 3);
    const QVector<Entry> before = entries(*w.lstDisplay);
    // Each case is a selected row and a button, where 0 moves up and 1 moves down: up from the
    // top, down from the bottom, then both with nothing selected.
    struct Case { int row; int button; } cases[] = {{0, 0}, {3, 1}, {-1, 0}, {-1, 1}};
    for (const auto& c : cases) {
        // This removes the selection but not Qt's current row. In the last two cases row 3 is
        // therefore still current, and moving up would change the list if the current row alone
        // counted.
        w.lstDisplay->clearSelection();
        if (c.row >= 0) select(*w.lstDisplay, c.row);
        w.Command1_Click(int16_t(c.button));
        EXPECT_EQ(entries(*w.lstDisplay), before) << c.row << " " << c.button;
    }
    // The ticked last entry moves down the list's top with its tick.
    select(*w.lstDisplay, 3);
    // Sequence goes from row 3 to 2 and then to 1, and the MoveDown below brings it back to 2.
    w.MoveUp();
    w.MoveUp();
    EXPECT_EQ(entries(*w.lstDisplay), (QVector<Entry>{kBadge, ticked(kSequence), kPayroll, kLocker}));
    w.MoveDown();
    EXPECT_EQ(entries(*w.lstDisplay), (QVector<Entry>{kBadge, kPayroll, ticked(kSequence), kLocker}));
    EXPECT_EQ(w.lstDisplay->currentRow(), 2);
    EXPECT_TRUE(boxes.messages().isEmpty());
}

// Each way of leaving without OK must hide the window but keep it loaded, send no answer and leave
// lstCache alone. The ways run one after another on the same window, so each showing also proves
// that the previous one left nothing behind.
TEST_F(CardData, CancelEscapeAndTheCloseBoxKeepTheMappingThatCounts)
{
    storeMapping(5, {{9, 1}});
    frmConcatenateUDFs& w = load(5);
    // A mapped field comes first, ticked, and the others follow by field number.
    const QVector<Entry> mapping{ticked(kLocker), kBadge, kPayroll, kSequence};
    ASSERT_EQ(entries(*w.lstCache), mapping);
    const char* ways[] = {"cancel", "escape", "close box"};
    for (const char* way : ways) {
        editor.mappings.clear();
        show(w, [&](frmConcatenateUDFs& w) {
            EXPECT_EQ(entries(*w.lstDisplay), mapping) << way;   // the last showing's changes are gone
            // Unticks Locker and ticks Payroll, so a change that slipped through would show in
            // lstCache and in the saved rows.
            tick(*w.lstDisplay, 0, false);
            tick(*w.lstDisplay, 2);
            const std::string how = way;
            if (how == "cancel") QTest::mouseClick(w.CancelButton, Qt::LeftButton);
            else if (how == "escape") QTest::keyClick(w.lstDisplay, Qt::Key_Escape);
            else w.close();
        });
        EXPECT_FALSE(w.isVisible()) << way;
        EXPECT_TRUE(frmConcatenateUDFs::isLoaded()) << way;
        EXPECT_TRUE(editor.mappings.isEmpty()) << way;
        EXPECT_EQ(entries(*w.lstCache), mapping) << way;
    }
    w.SaveMapping(5);
    EXPECT_EQ(stored(5), (QVector<QVector<int>>{{9, 1}}));
}

// The stored fields 3 and 11 load as rows 0 and 1, so unticking those two leaves nothing mapped.
// The save must then delete the old rows although it has none to insert.
TEST_F(CardData, OKWithNothingTickedEmptiesTheStoredMapping)
{
    storeMapping(5, {{3, 1}, {11, 2}});
    frmConcatenateUDFs& w = load(5);
    EXPECT_EQ(editor.mappings.last(), (Mapping{2, QStringLiteral("3,11"), QStringLiteral("LOADMAPPING")}));
    show(w, [](frmConcatenateUDFs& w) {
        tick(*w.lstDisplay, 0, false);
        tick(*w.lstDisplay, 1, false);
        w.OKButton_Click();
    });
    EXPECT_EQ(editor.mappings.last(), (Mapping{0, QString(), QStringLiteral("OPERATORINPUT")}));
    w.SaveMapping(5);
    EXPECT_TRUE(stored(5).isEmpty());
}

// The id given to SaveMapping decides where the rows go, not the id that was loaded: mapping 1 is
// written under 42 and its own rows stay.
TEST_F(CardData, ANewCredentialIsSavedUnderItsOwnIdWithItsTemplatesMapping)
{
    storeMapping(1, {{11, 1}, {3, 2}});
    frmConcatenateUDFs& w = load(1);   // a new credential starts from the template's mapping
    w.SaveMapping(42);
    EXPECT_EQ(stored(42), (QVector<QVector<int>>{{11, 1}, {3, 2}}));
    EXPECT_EQ(stored(1), (QVector<QVector<int>>{{11, 1}, {3, 2}}));
    // Only the fields that may be mapped are offered: a mapped field's type no longer counts for the
    // mapping it is in, and a field that is gone drops out of it.
    hostDb().Execute(QStringLiteral("update UserDefinedFieldSetup set Type = -1 where FieldNo = 11"));
    // Field 11 now has a type that would not be offered, and field 500 has no definition. Sequence
    // is expected to stay because it is mapped, while 500 disappears.
    storeMapping(43, {{11, 1}, {500, 2}});
    load(43);
    EXPECT_EQ(entries(*w.lstCache), (QVector<Entry>{ticked({QStringLiteral("Sequence"), 11, false}), kBadge, kPayroll, kLocker}));
}

TEST_F(CardData, ASaveThatFailsHalfWayLeavesTheOldMapping)
{
    storeMapping(5, {{7, 1}});
    frmConcatenateUDFs& w = load(5);
    // Two entries of one field: the second insert is refused after the delete and the first insert ran.
    tick(*w.lstCache, 1);
    // The copy takes over the field number and the tick, so the ticked entries are now 7, 3 and 3.
    // The list owns the copy once it is added.
    auto* twin = new QListWidgetItem(*w.lstCache->item(1));
    w.lstCache->addItem(twin);
    w.SaveMapping(5);
    EXPECT_EQ(reportedProcedures(boxes), QStringList{QStringLiteral("frmConcatenateUDFs.SaveMapping")});
    // The old row is back, so the delete and the inserts have to succeed or fail together.
    EXPECT_EQ(stored(5), (QVector<QVector<int>>{{7, 1}}));
}

// After a failed load the empty list does not mean an empty mapping, so a save must not touch the
// stored rows. Only an OK from the operator makes the empty list count.
TEST_F(CardData, AFailedLoadAnswersNothingAndKeepsTheStoredRowsUntilOK)
{
    storeMapping(5, {{7, 1}, {3, 2}});
    // The mapped fields cannot be read; the offered ones can.
    const QString failing = QStringLiteral("qrv_TSFetchConcatenatedUDFs");
    adodb::ProcedureFn original;
    // Keeps the real procedure, because the replacement below is registered for the whole process.
    for (const auto& [name, fn] : host::procedures())
        if (name == failing) original = fn;
    ASSERT_TRUE(original);
    adodb::RegisterProcedure(failing, [](adodb::ProcedureCall&) -> adodb::Recordset {
        throw platform::ComError(-2147217900, QStringLiteral("Invalid object name"), QStringLiteral("test"));
    });
    frmConcatenateUDFs& w = load(5);
    // Put back straight after the load, before any check, so that neither the rest of this test
    // nor later tests meet the failing one.
    adodb::RegisterProcedure(failing, original);

    EXPECT_EQ(reportedProcedures(boxes), QStringList{QStringLiteral("frmConcatenateUDFs.LoadData")});
    EXPECT_TRUE(editor.mappings.isEmpty());
    EXPECT_TRUE(entries(*w.lstCache).isEmpty());   // nothing was read
    w.SaveMapping(5);
    EXPECT_EQ(stored(5), (QVector<QVector<int>>{{7, 1}, {3, 2}}));

    // Once the operator accepts a mapping, even the empty one shown, it is the one saved.
    show(w, [](frmConcatenateUDFs& w) { w.OKButton_Click(); });
    EXPECT_EQ(editor.mappings, (QVector<Mapping>{{0, QString(), QStringLiteral("OPERATORINPUT")}}));
    w.SaveMapping(5);
    EXPECT_TRUE(stored(5).isEmpty());
}

// The window must notice that its editor's window is gone: ParentForm() turns null, and a further
// load runs without an answer or a message.
TEST_F(CardData, HelpAndAGoneEditor)
{
    frmConcatenateUDFs& w = load(5);
    QTest::mouseClick(w.Command2, Qt::LeftButton);
    EXPECT_EQ(host->helpContexts(), QVector<int32_t>{247});
    // An editor that has gone is answered no more.
    editor.mappings.clear();
    editor.destroyWindow();
    EXPECT_EQ(w.ParentForm(), nullptr);
    w.LoadMapping(5);
    EXPECT_TRUE(editor.mappings.isEmpty());
    EXPECT_TRUE(boxes.messages().isEmpty());
}
