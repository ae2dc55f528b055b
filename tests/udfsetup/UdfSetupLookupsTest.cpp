// The lookups of the field model: type and colour names, the tab picker's captions and the measure of
// list lines.
#include "UdfSetupDialogFixture.h"

#include "core/Customization.h"

namespace {

// Checks how the dialog turns stored numbers into the names it shows, and captions back into tab
// numbers. The tab tests supply caption rows, through the table or through a procedure registered
// in place of the host's, and then call InitTabCombo, which must run again before changed rows
// show in the picker or in the caption lookups. The results are read from the picker's entries and
// from both directions of the lookup. The list line checks at the end need no dialog, since they
// call static functions.
class UdfSetupLookupsTest : public UdfSetupDialogFixture {
protected:
    // Puts a procedure answering these tab caption rows in place of the host's.
    void tabCaptionRows(const QVector<QVariantList>& rows)
    {
        // The rows are captured by copy because the procedure runs later, when the reference
        // passed in may be gone.
        adodb::RegisterProcedure(QStringLiteral("qrv_FetchPersonFormTabCaptions"), [rows](adodb::ProcedureCall&) {
            return adodb::Recordset({QStringLiteral("ResourceIndex"), QStringLiteral("NewValue"), QStringLiteral("ResourceDefault")},
                                    rows);
        });
    }
    QStringList pickerEntries()
    {
        QStringList entries;
        // Each entry joins caption and tab number, such as "TAB 2=2", so one comparison covers the
        // text, the item data and the order.
        for (int i = 0; i < dialog().cmbTab->count(); ++i)
            entries << dialog().cmbTab->itemText(i) + QLatin1Char('=') + dialog().cmbTab->itemData(i).toString();
        return entries;
    }
};

TEST_F(UdfSetupLookupsTest, NamesOfTypesAndColoursFallBackToTheFirstEntry)
{
    ASSERT_TRUE(open());
    EXPECT_EQ(dialog().cmbFieldType->count(), 13);
    EXPECT_EQ(dialog().GetFieldTypeString(7), QStringLiteral("Date"));
    EXPECT_EQ(dialog().GetFieldTypeString(12), QStringLiteral("Unique Text"));
    EXPECT_EQ(dialog().GetFieldTypeString(1), QStringLiteral("Text"));    // never offered
    // A number that is not in the list gets the first entry instead of an empty text or an error.
    EXPECT_EQ(dialog().GetFieldTypeString(42), QStringLiteral("Text"));
    EXPECT_EQ(dialog().cmbColor->count(), 16);
    EXPECT_EQ(dialog().GetColorString(0x0000FF), QStringLiteral("Red"));  // red in the low byte
    EXPECT_EQ(dialog().GetColorString(0xFF0000), QStringLiteral("Blue"));
    EXPECT_EQ(dialog().GetColorString(0x123456), QStringLiteral("Black"));
}

TEST_F(UdfSetupLookupsTest, TabCaptionsFollowTheCustomisationSwitchAndFallBackToTheirDefaults)
{
    // ResourceIndex is one higher than the tab number: row 1 is the General tab, number 0, and row
    // 2 is tab 1. The empty and the null NewValue in rows 3 and 4 are there to force the default
    // even with customising on.
    exec(QStringLiteral("insert into PersonFormTabCaptions (ResourceIndex, ProgramVersion, NewValue, ResourceDefault) values"
                        " (1, ?, 'Main', 'General'), (2, ?, 'Badges', 'TAB 1'), (3, ?, '', 'TAB 2'), (4, ?, NULL, 'TAB 3')"),
         {core::AppVersionText(), core::AppVersionText(), core::AppVersionText(), core::AppVersionText()});
    struct Case { bool customise; const char* general; const char* tab1; } cases[] = {
        {true, "Main", "Badges"},
        {false, "General", "TAB 1"},
    };
    // Both passes use the same dialog, so the count of ten also shows that InitTabCombo empties
    // the picker before it fills it.
    for (const auto& c : cases) {
        host->settings().enableCustomize = c.customise;
        dialog().InitTabCombo(*dialog().cmbTab);
        EXPECT_EQ(dialog().GeneralTabCaption(), QString::fromUtf8(c.general));
        const QStringList entries = pickerEntries();
        ASSERT_EQ(entries.size(), 10);
        // The picker starts at tab 1; General has a caption but is not offered in it.
        EXPECT_EQ(entries[0], QString::fromUtf8(c.tab1) + QStringLiteral("=1"));
        EXPECT_EQ(entries[1], QStringLiteral("TAB 2=2"));     // an empty customised caption
        EXPECT_EQ(entries[2], QStringLiteral("TAB 3=3"));     // a null one
        EXPECT_EQ(dialog().cmbTab->currentIndex(), 0);
        EXPECT_EQ(dialog().TabNumberToTabCaption(0), QString::fromUtf8(c.general));
        EXPECT_EQ(dialog().TabNumberToTabCaption(2), QStringLiteral("TAB 2"));
    }
}

TEST_F(UdfSetupLookupsTest, OnlyTheGeneralRowGivesTheFallbackTabsAndTheGeneralCaption)
{
    host->settings().enableCustomize = true;
    // Neither row names a field tab: 1 is General, and 12 lies beyond tab 10, whose row would be
    // 11. The picker therefore gets its fallback names, and the general caption is "General"
    // although customising is on and the row says "Main".
    tabCaptionRows({{1, QStringLiteral("Main"), QStringLiteral("General")}, {12, QVariant(), QStringLiteral("Groups")}});
    dialog().InitTabCombo(*dialog().cmbTab);
    EXPECT_EQ(dialog().GeneralTabCaption(), QStringLiteral("General"));
    EXPECT_EQ(pickerEntries(), (QStringList{"TAB 1=1", "TAB 2=2", "TAB 3=3", "TAB 4=4", "TAB 5=5", "TAB 6=6", "TAB 7=7", "TAB 8=8",
                                            "TAB 9=9", "TAB 10=10"}));

    // Captions that cannot be read: reported, and the fallback still names every field tab.
    adodb::RegisterProcedure(QStringLiteral("qrv_FetchPersonFormTabCaptions"), [](adodb::ProcedureCall&) -> adodb::Recordset {
        throw platform::ComError(platform::errnum::DatabaseError, QStringLiteral("gone"), QStringLiteral("test"));
    });
    dialog().InitTabCombo(*dialog().cmbTab);
    EXPECT_EQ(dialog().cmbTab->count(), 10);
    EXPECT_EQ(dialog().TabCaptionToTabNumber(QStringLiteral("TAB 10")), 10);
    // The list holds one name, so the earlier fallback for lack of rows was not reported as an
    // error, while the failed read was.
    EXPECT_EQ(testsupport::reportedProcedures(boxes), QStringList{"frmUDFSetup.InitTabCombo"});
}

TEST_F(UdfSetupLookupsTest, TwoTabsWithOneCaptionMapBackToTheLaterTab)
{
    // Rows 2 and 4 are tabs 1 and 3. Both are called "Same", and the lookup by caption answers 3.
    tabCaptionRows({{1, QVariant(), QStringLiteral("General")}, {2, QVariant(), QStringLiteral("Same")},
                    {3, QVariant(), QStringLiteral("Other")}, {4, QVariant(), QStringLiteral("Same")}});
    dialog().InitTabCombo(*dialog().cmbTab);
    EXPECT_EQ(dialog().TabCaptionToTabNumber(QStringLiteral("Same")), 3);
    EXPECT_EQ(dialog().TabCaptionToTabNumber(QStringLiteral("same")), 0);   // case counts
    // 0 is the answer both for General itself and for a caption that is not found, so a caller
    // cannot tell the two apart.
    EXPECT_EQ(dialog().TabCaptionToTabNumber(QStringLiteral("General")), 0);
    EXPECT_EQ(dialog().TabNumberToTabCaption(3), QStringLiteral("Same"));
    // Tab 9 has no row here, and a number without a caption reads as General.
    EXPECT_EQ(dialog().TabNumberToTabCaption(9), QStringLiteral("General"));
}

TEST(UdfSetupListLines, TheLineFeedOfALineBreakCountsTowardTheNextLine)
{
    const QString fifty(50, QLatin1Char('x'));
    // Lines end at the carriage return, and the line feed stays at the head of the next one. In
    // "a\r\n" plus fifty characters the second line therefore measures 1 + 50 = 51, and in
    // "a\r\nb\r\nc" the longest is "\nb" with 2.
    struct Case { QString text; int16_t longest; } cases[] = {
        {QString(), 0},
        {fifty, 50},
        {QStringLiteral("a\r\n") + fifty, 51},
        {fifty + QStringLiteral("\r\nab"), 50},
        {QStringLiteral("a\r\nb\r\nc"), 2},
    };
    for (const auto& c : cases) EXPECT_EQ(frmUDFSetup::GetLongestLineLength(c.text), c.longest) << c.text.toStdString();
    // With a limit of 4 the first line keeps "abcd", but the second spends one place on its line
    // feed and keeps only "abc". The third, "\nab", measures 3 and stays whole.
    EXPECT_EQ(frmUDFSetup::TruncateLongLines(QStringLiteral("abcdef\r\nabcdef\r\nab"), 4), QStringLiteral("abcd\r\nabc\r\nab"));
    EXPECT_EQ(frmUDFSetup::TruncateLongLines(QString(60, QLatin1Char('y')), 50), QString(50, QLatin1Char('y')));
}

} // namespace
