// The setup window's second tab: the captions of the image placeholders, edited in the list and
// written with the definitions on OK.
#include "setup/frmUDFSetup.h"

#include "core/ErrorFrame.h"
#include "core/FormUtils.h"
#include "core/HostAccess.h"
#include "core/Reports.h"
#include "platform/ui/Ui.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// Each list entry carries its ImagePlaceHolderId under this role; 0 marks an entry that has no row
// in the table yet.
constexpr int kIdRole = Qt::UserRole;

// Captions are listed in alphabetical order without regard to letter case.
bool before(const QString& a, const QString& b)
{
    // Case decides only between captions that are otherwise equal, which keeps the order fixed:
    // "Badge" comes before "badge", and both before "Card".
    const int folded = QString::compare(a, b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
}

void addSorted(QListWidget& list, const QString& caption, int32_t id)
{
    // Stops at the first entry that sorts after the caption: "Card" added to "Back" and "Front"
    // goes in at index 1. An equal caption lands behind the existing one. The list owns the item
    // once it is inserted.
    int at = 0;
    while (at < list.count() && !before(caption, list.item(at)->text())) ++at;
    auto* item = new QListWidgetItem(caption);
    item->setData(kIdRole, id);
    list.insertItem(at, item);
}

} // namespace

bool frmUDFSetup::LoadImagePlaceHolders(QListWidget& list)
{
    core::ErrorFrame frame(QStringLiteral("frmUDFSetup.LoadImagePlaceHolders"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        list.clear();
        // The query asks for no order, since addSorted puts each caption in its place.
        adodb::Recordset rs = core::DB().Execute(QStringLiteral("select ImagePlaceHolderId, caption from ImagePlaceHolders"));
        step(2);
        for (; !rs.EOF_(); rs.MoveNext()) addSorted(list, rs.Fields(1).toString(), rs.Fields(0).toInt());
        rs.Close();
        step(3);
        CmdEditPlaceholder->setEnabled(list.count() > 0);
        CmdRemovePlaceHolder->setEnabled(list.count() > 0);
        // Edit and Remove act on the current entry, so one is selected from the start.
        if (list.count() > 0) list.setCurrentRow(0);
        return true;
    });
}

// The comparison is exact, so "Front" and "front" count as two captions. When editing, the current
// entry is skipped, or saving it unchanged would clash with itself.
bool frmUDFSetup::IsCaptionUnique(const QString& caption, QListWidget& list, bool editing)
{
    for (int i = 0; i < list.count(); ++i) {
        QListWidgetItem* item = list.item(i);
        if (editing && item == list.currentItem()) continue;
        if (item->text() == caption) return false;
    }
    return true;
}

// The caption is left untouched when the id is not in the list; SaveImagePlaceHolders takes that
// result to mean the placeholder was removed.
bool frmUDFSetup::FindPlaceHolderCaption(int32_t id, QListWidget& list, QString& caption)
{
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->data(kIdRole).toInt() == id) {
            caption = list.item(i)->text();
            return true;
        }
    return false;
}

void frmUDFSetup::txtPlaceHolderCaption_Change() { cmdAddPlaceHolder->setEnabled(!txtPlaceHolderCaption->text().isEmpty()); }

// Serves as both Add and Update. The disabled list frame, set by CmdEditPlaceholder_Click, is what
// marks an edit in progress.
void frmUDFSetup::cmdAddPlaceHolder_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmUDFSetup.cmdAddPlaceHolder_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        if (txtPlaceHolderCaption->text().isEmpty()) return;
        step(2);
        // Characters are stripped before the uniqueness check, so the caption compared is the one
        // that will be stored. The box shows the result, and a caption with nothing left ends the
        // call.
        const QString caption = mPublic::StripFileNameChars(txtPlaceHolderCaption->text());
        txtPlaceHolderCaption->setText(caption);
        if (caption.isEmpty()) return;
        step(3);
        const bool editing = !fraPlaceHolderList->isEnabled();
        if (!IsCaptionUnique(caption, *lstPlaceHolderCaptions, editing)) {
            ui::MsgBox(QStringLiteral("Not unique"), ui::vbOKOnly, ui::applicationTitle());
            return;
        }
        step(4);
        if (!editing) {
            // The id 0 makes SaveImagePlaceHolders add this entry as a new row.
            addSorted(*lstPlaceHolderCaptions, caption, 0);
        } else {
            // The entry keeps its id and its place until the list is loaded again.
            fraPlaceHolderList->setEnabled(true);
            if (QListWidgetItem* item = lstPlaceHolderCaptions->currentItem()) item->setText(caption);
            cmdAddPlaceHolder->setText(QStringLiteral("Add"));
        }
        step(5);
        txtPlaceHolderCaption->clear();
        CmdEditPlaceholder->setEnabled(true);
        CmdRemovePlaceHolder->setEnabled(true);
        if (lstPlaceHolderCaptions->count() > 0) lstPlaceHolderCaptions->setCurrentRow(0);
    });
}

void frmUDFSetup::CmdEditPlaceholder_Click()
{
    QListWidgetItem* item = lstPlaceHolderCaptions->currentItem();
    if (!item || !item->isSelected()) return;
    txtPlaceHolderCaption->setText(item->text());
    cmdAddPlaceHolder->setText(QStringLiteral("Update"));
    // With the list disabled the user cannot select another entry, and Update writes to whichever
    // entry is current.
    fraPlaceHolderList->setEnabled(false);
}

void frmUDFSetup::CmdRemovePlaceHolder_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmUDFSetup.CmdRemovePlaceHolder_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        QListWidgetItem* item = lstPlaceHolderCaptions->currentItem();
        if (item && item->isSelected()) {
            const QString question =
                mPublic::GetResourceString(1830) + QStringLiteral("\r\n\r\n") + mPublic::GetResourceString(1831);
            // Deleting a QListWidgetItem also takes it out of its list. The table row stays until
            // SaveImagePlaceHolders finds its id missing.
            if (ui::MsgBox(question, ui::vbYesNo | ui::vbQuestion, QStringLiteral("Tessivar")) == ui::vbYes) delete item;
        }
        step(2);
        const bool any = lstPlaceHolderCaptions->count() > 0;
        CmdEditPlaceholder->setEnabled(any);
        CmdRemovePlaceHolder->setEnabled(any);
        if (any) lstPlaceHolderCaptions->setCurrentRow(0);
    });
}

// A removed placeholder's row goes; the images persons stored under it stay in UsersToAdditionalImages
// (they no longer show), as a deletion could not be undone.
bool frmUDFSetup::SaveImagePlaceHolders()
{
    // There is no ErrorFrame here, so a database error passes on to the caller.
    adodb::Connection& db = core::DB();
    adodb::Recordset rs = db.Execute(QStringLiteral("select ImagePlaceHolderId from ImagePlaceHolders"));
    const QVector<QVariantList> stored = rs.ReadAll();
    rs.Close();
    // Rows are matched by id, not by caption. With ids 3 and 5 stored and the list holding 3 and a
    // new entry, 3 is updated, 5 deleted, and the new entry added by the loop below.
    for (const QVariantList& row : stored) {
        const int32_t id = row[0].toInt();
        QString caption;
        if (FindPlaceHolderCaption(id, *lstPlaceHolderCaptions, caption))
            db.Execute(QStringLiteral("update ImagePlaceHolders set caption = ? where ImagePlaceHolderId = ?"), {caption, id});
        else
            db.Execute(QStringLiteral("delete from ImagePlaceHolders where ImagePlaceHolderId = ?"), {id});
    }
    for (int i = 0; i < lstPlaceHolderCaptions->count(); ++i) {
        QListWidgetItem* item = lstPlaceHolderCaptions->item(i);
        if (item->data(kIdRole).toInt() == 0)
            db.ExecuteProcedure(QStringLiteral("qrv_AddPlaceHolderCaption"), {item->text()});
    }
    return true;
}
