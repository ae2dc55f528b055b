// The image placeholder captions of the setup's second tab: adding, updating and removing in the list,
// and what OK writes.
#include "UdfSetupDialogFixture.h"

#include <QGroupBox>
#include <QPushButton>

namespace {

// Edits the placeholder captions through the window's own handlers and compares the list, the
// buttons and the table. Each list entry carries its caption as text and its database id as user
// data, and an entry not yet stored has id 0. Adding, updating and removing change the list alone;
// the table follows when OK is clicked, and Cancel drops the changes. SetUp stores captions 1 to 3
// and one image of person 303 under placeholder 2, so open() must come after it for the list to
// show them.
class PlaceholderCaptionsTest : public UdfSetupDialogFixture {
protected:
    void SetUp() override
    {
        UdfSetupDialogFixture::SetUp();
        if (HasFatalFailure()) return;
        exec(QStringLiteral("insert into ImagePlaceHolders (ImagePlaceHolderId, caption) values (1, 'Passport'), (2, 'badge back'),"
                            " (3, 'ID front')"));
        // The rows above were given their ids by hand, which can leave the key sequence behind.
        // Without this step the next new caption could be handed an id from 1 to 3 that is already
        // taken.
        host::sql::syncKeySequence(hostDb(), QStringLiteral("ImagePlaceHolders"), QStringLiteral("ImagePlaceHolderId"));
        addPerson(303);
        exec(QStringLiteral("insert into UsersToAdditionalImages (UserID, ImagePlaceHolderId, UserImageID, Description)"
                            " values (303, 2, 7, 'back of badge')"));
    }
    // Gives each entry as caption=id in list order, so one comparison covers text, id and
    // position.
    QStringList listed()
    {
        QStringList entries;
        for (int i = 0; i < dialog().lstPlaceHolderCaptions->count(); ++i) {
            const auto* item = dialog().lstPlaceHolderCaptions->item(i);
            entries << item->text() + QLatin1Char('=') + item->data(Qt::UserRole).toString();
        }
        return entries;
    }
    // Compares with regard to letter case. A caption that is not in the list leaves the current
    // row as it was, without any failure.
    void select(const QString& caption)
    {
        for (int i = 0; i < dialog().lstPlaceHolderCaptions->count(); ++i)
            if (dialog().lstPlaceHolderCaptions->item(i)->text() == caption) dialog().lstPlaceHolderCaptions->setCurrentRow(i);
    }
    // The same button adds and updates. While an entry is being edited, this call therefore
    // finishes that edit and adds nothing.
    void add(const QString& caption)
    {
        dialog().txtPlaceHolderCaption->setText(caption);
        dialog().cmdAddPlaceHolder_Click();
    }
    QStringList stored()
    {
        QStringList rows;
        // Sorting by the lower-case text keeps the expected order the same on both database
        // engines.
        auto rs = hostDb().Execute(QStringLiteral("select caption from ImagePlaceHolders order by lower(caption)"));
        for (; !rs.EOF_(); rs.MoveNext()) rows << rs.Fields(0).toString();
        return rows;
    }
};

TEST_F(PlaceholderCaptionsTest, TheListOpensSortedWithoutRegardToCase)
{
    ASSERT_TRUE(open());
    // By character code 'b' (98) would come after 'I' (73) and 'P' (80), and "badge back" would be
    // last. Here it is first.
    EXPECT_EQ(listed(), (QStringList{"badge back=2", "ID front=3", "Passport=1"}));
    EXPECT_EQ(dialog().lstPlaceHolderCaptions->currentRow(), 0);
    // The Add button follows the text box: off while the box is empty, on with the first
    // character.
    EXPECT_FALSE(dialog().cmdAddPlaceHolder->isEnabled());
    EXPECT_TRUE(dialog().CmdEditPlaceholder->isEnabled());
    dialog().txtPlaceHolderCaption->setText(QStringLiteral("x"));
    EXPECT_TRUE(dialog().cmdAddPlaceHolder->isEnabled());
    dialog().txtPlaceHolderCaption->clear();
    EXPECT_FALSE(dialog().cmdAddPlaceHolder->isEnabled());
}

TEST_F(PlaceholderCaptionsTest, AddedCaptionsLoseFileNameCharactersAndMustBeUniqueAsWritten)
{
    ASSERT_TRUE(open());
    // The slash and the quotation mark are dropped and the rest closes up, giving "VisaPermits".
    add(QStringLiteral("Visa/Permit\"s"));
    add(QStringLiteral("PASSPORT"));                      // another letter case is another caption
    add(QStringLiteral("/\\?<>|*\"\t"));                  // nothing left: nothing added
    // An accepted entry, or one with nothing left, empties the box. A refused one keeps its text,
    // as "Passport" shows below, so that it can be corrected.
    EXPECT_EQ(dialog().txtPlaceHolderCaption->text(), QString());
    EXPECT_TRUE(boxes.messages().isEmpty());
    add(QStringLiteral("Passport"));
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_EQ(boxes.messages()[0].text, QStringLiteral("Not unique"));
    EXPECT_EQ(boxes.messages()[0].style, int(ui::vbOKOnly));
    EXPECT_EQ(dialog().txtPlaceHolderCaption->text(), QStringLiteral("Passport"));
    // Id 0 marks the two entries that have no row in the table yet. New entries are placed in
    // sorted order.
    EXPECT_EQ(listed(), (QStringList{"badge back=2", "ID front=3", "PASSPORT=0", "Passport=1", "VisaPermits=0"}));
}

TEST_F(PlaceholderCaptionsTest, AnUpdateKeepsTheEntrysIdAndPlaceAndMayKeepItsOwnCaption)
{
    ASSERT_TRUE(open());
    dialog().lstPlaceHolderCaptions->setCurrentRow(2);   // Passport
    dialog().CmdEditPlaceholder_Click();
    EXPECT_EQ(dialog().txtPlaceHolderCaption->text(), QStringLiteral("Passport"));
    EXPECT_EQ(dialog().cmdAddPlaceHolder->text(), QStringLiteral("Update"));
    // The list is locked during an edit, so the entry being changed cannot be swapped or removed
    // before the update.
    EXPECT_FALSE(dialog().fraPlaceHolderList->isEnabled());
    dialog().cmdAddPlaceHolder_Click();                    // its own caption: accepted
    EXPECT_TRUE(boxes.messages().isEmpty());
    EXPECT_TRUE(dialog().fraPlaceHolderList->isEnabled());
    EXPECT_EQ(dialog().cmdAddPlaceHolder->text(), QStringLiteral("Add"));

    dialog().lstPlaceHolderCaptions->setCurrentRow(2);
    dialog().CmdEditPlaceholder_Click();
    add(QStringLiteral("ID front"));                       // another entry's caption
    EXPECT_EQ(boxes.texts(), QStringList{"Not unique"});
    add(QStringLiteral("Alien card"));
    // The refusal of "ID front" left the edit open, so this text went to the same entry: id 1 and
    // the third place stay, although "Alien card" would sort first.
    EXPECT_EQ(listed(), (QStringList{"badge back=2", "ID front=3", "Alien card=1"}));
    EXPECT_EQ(dialog().lstPlaceHolderCaptions->currentRow(), 0);
}

TEST_F(PlaceholderCaptionsTest, RemovalAsksFirst)
{
    ASSERT_TRUE(open());
    boxes.answer(ui::vbNo);
    // Opening selects row 0, so there is an entry to remove without a click in the list.
    dialog().CmdRemovePlaceHolder_Click();
    EXPECT_EQ(listed().size(), 3);
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_EQ(boxes.messages()[0].text, host->GRS(1830, {}, {}, {}, {}, {}, {}, {}, {}, {}) + QStringLiteral("\r\n\r\n") +
                                            host->GRS(1831, {}, {}, {}, {}, {}, {}, {}, {}, {}));
    EXPECT_EQ(boxes.messages()[0].title, QStringLiteral("Tessivar"));
    EXPECT_EQ(ui::buttonsOf(boxes.messages()[0].style), int(ui::vbYesNo));
    // After each removal another entry has to become current, or the next round would have nothing
    // to remove. With the third one gone, Edit and Remove are disabled.
    for (int i = 0; i < 3; ++i) {
        boxes.answer(ui::vbYes);
        dialog().CmdRemovePlaceHolder_Click();
    }
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_FALSE(dialog().CmdEditPlaceholder->isEnabled());
    EXPECT_FALSE(dialog().CmdRemovePlaceHolder->isEnabled());
}

TEST_F(PlaceholderCaptionsTest, OkWritesTheListAndKeepsThePersonsImagesOfARemovedPlaceholder)
{
    ASSERT_TRUE(open());
    add(QStringLiteral("Driver's licence"));
    add(QStringLiteral("Gone again"));
    // This entry is added and removed before OK, so it must leave no trace in the table.
    select(QStringLiteral("Gone again"));
    boxes.answer(ui::vbYes);
    dialog().CmdRemovePlaceHolder_Click();
    dialog().lstPlaceHolderCaptions->setCurrentRow(0);     // badge back: removed, it has a person's image
    boxes.answer(ui::vbYes);
    dialog().CmdRemovePlaceHolder_Click();
    select(QStringLiteral("ID front"));
    dialog().CmdEditPlaceholder_Click();
    add(QStringLiteral("ID card front"));
    dialog().OKButton_Click();
    EXPECT_FALSE(frmUDFSetup::isLoaded());

    EXPECT_EQ(stored(), (QStringList{"Driver's licence", "ID card front", "Passport"}));
    // The new caption was written to the existing row: id 3 is kept, and whatever refers to it
    // still does.
    EXPECT_EQ(scalar(QStringLiteral("select ImagePlaceHolderId from ImagePlaceHolders where caption = 'ID card front'")).toInt(), 3);
    // The id comes from the sequence moved on in SetUp, so it lies above the three given by hand.
    EXPECT_GT(scalar(QStringLiteral("select ImagePlaceHolderId from ImagePlaceHolders where caption = ?"),
                     {QStringLiteral("Driver's licence")}).toInt(), 3);
    // Removing the placeholder takes its caption row only; person 303's image row keeps pointing
    // to id 2.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from UsersToAdditionalImages where ImagePlaceHolderId = 2")).toInt(), 1);
}

TEST_F(PlaceholderCaptionsTest, CancelLeavesTheTableAsItWas)
{
    ASSERT_TRUE(open());
    add(QStringLiteral("New one"));
    boxes.answer(ui::vbYes);
    dialog().CmdRemovePlaceHolder_Click();
    dialog().CancelButton_Click();
    // Both the added and the removed entry were changes of the list alone, so the three stored
    // rows are all there.
    EXPECT_EQ(stored(), (QStringList{"badge back", "ID front", "Passport"}));
}

} // namespace
