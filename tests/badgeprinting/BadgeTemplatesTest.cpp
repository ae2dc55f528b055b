// Which badge template a credential uses, and the credential editor's list of badge templates.
#include "BadgePrintingFixture.h"

#include "lifecycle/BadgeTemplates.h"

#include <QComboBox>

namespace {

// The output variable starts at -5 and still holds 2 at the second call, so each check proves that
// the call wrote to it: an unknown credential must give 0, not keep the earlier result.
TEST_F(BadgePrintingTest, LookupBadgeTemplateId)
{
    Row row;
    row.badgeTemplate = 2;
    const int32_t id = addCredential(row);
    int32_t templateId = -5;
    mPublic::LookupBadgeTemplateId(id, templateId);
    EXPECT_EQ(templateId, 2);
    mPublic::LookupBadgeTemplateId(999999, templateId);
    EXPECT_EQ(templateId, 0);
}

TEST_F(BadgePrintingTest, LoadBadgeTemplateComboTable)
{
    // Three templates; their names order the list.
    hostDb().Execute(QStringLiteral("insert into DRW_Canvases (CanvasId, DisplayName) values (3, 'Contractor Badge')"));
    // Entries come in name order, not id order: Contractor is 3, Employee 1, Visitor 2. With 3
    // granted and 1 current, the current template is listed although it is not granted, and is
    // selected at index 2.
    struct Case {
        const char* name;
        QVector<int32_t> granted;
        int32_t current;
        QStringList entries;   // after entry 0
        int selected;
    } cases[] = {
        {"granted, current among them", {1, 2, 3}, 2, {"Contractor Badge", "Employee Badge", "Visitor Badge"}, 3},
        {"current no longer granted", {3}, 1, {"Contractor Badge", "Employee Badge"}, 2},
        {"none granted", {}, 2, {"Visitor Badge"}, 1},
        {"none granted, no template", {}, 0, {}, 0},
        {"template 0", {1}, 0, {"Employee Badge"}, 0},
        {"unknown template", {1, 2}, 77, {"Employee Badge", "Visitor Badge"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Grants are stored in the database, so each case has to replace those of the case before.
        host::operators::setAllowedObjects(hostDb(), 3, 1, c.granted);
        QComboBox combo;
        // This stale entry must be gone after loading, since the whole list is compared below.
        combo.addItem(QStringLiteral("left over"), 99);
        int32_t current = c.current;
        mPublic::LoadBadgeTemplateCombo(combo, current);
        ASSERT_GE(combo.count(), 1);
        EXPECT_EQ(combo.itemText(0), mPublic::GetResourceString(511));
        EXPECT_EQ(combo.itemData(0).toInt(), 0);
        QStringList entries;
        for (int i = 1; i < combo.count(); ++i) entries << combo.itemText(i);
        QStringList expected;
        for (const auto& e : c.entries) expected << e;
        EXPECT_EQ(entries, expected);
        EXPECT_EQ(combo.currentIndex(), c.selected);
        // Entry 0 carries 0, while the current id may be an unlisted one such as 77.
        if (c.selected > 0) {
            EXPECT_EQ(combo.currentData().toInt(), c.current);
        }
        EXPECT_EQ(current, c.current);
    }
    EXPECT_EQ(boxes.texts(), QStringList());
}

} // namespace
