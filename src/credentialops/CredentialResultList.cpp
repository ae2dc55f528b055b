/*
 * Builds and serves the result list of the credential search windows. InitCredentialResultList
 * must run first, since the rows rely on its columns and pictures. Each row then carries its own
 * state: the owner id as its text, the names in sub-items and the credential id in its Tag, which
 * the row functions read back for the menu. Opening the editor and taking its answer are a pair:
 * EditResultCredential sets the window's state to "ACTIVE" and AnswerResultList sets it back.
 */
#include "credentialops/CredentialResultList.h"

#include "core/FormUtils.h"
#include "core/Reports.h"
#include "credentialops/IDFStrings.h"
#include "credentialops/frmCredentialPopupMenu.h"
#include "mainview/CredentialList.h"
#include "mainview/ListPictures.h"
#include "mainview/PeopleList.h"
#include "platform/controls/ImageList.h"
#include "platform/controls/ListView.h"
#include "typelib/Credential.h"

#include <QWidget>

namespace credentialops {

namespace {

struct Column {
    const char* caption;
    int width;
};
// The design captions and widths, in column order; host messages 2581 to 2595 replace the captions.
const Column kColumns[15] = {{"PID", 1000},         {"Last Name", 2000},  {"First name", 2000}, {"IDF", 2000},
                             {"CID", 1000},         {"Function", 2500},   {"Description", 2000}, {"Status ", 1000},
                             {"Comment ", 1440},    {"Expires On", 1500}, {"Last Access", 2000}, {"Last Door", 1440},
                             {"Tag", 600},          {"Alert", 600},       {"Reference#", 1440}};
// Column i takes message 2581 + i, so "PID" (0) is 2581 and "Reference#" (14) is 2595. The order
// of kColumns must follow the messages.
constexpr int32_t kFirstCaption = 2581;

} // namespace

void InitCredentialResultList(controls::ListView& list, bool hostCaptions)
{
    list.setView(controls::lvwReport);
    list.setFullRowSelect(true);
    list.setHideSelection(false);
    list.setLabelEdit(controls::lvwManual);
    auto* images = new controls::ImageList(&list);
    images->setObjectName(QStringLiteral("ImageList1"));
    // Added in the order of ResultImage, whose values 1 to 3 are the positions in this list;
    // another order would show the wrong pictures.
    images->ListImages().Add(0, QString(), mainview::personPicture());
    images->ListImages().Add(0, QString(), mainview::credentialPicture());
    images->ListImages().Add(0, QString(), mainview::ownerlessCredentialPicture());
    list.setSmallIcons(images);
    auto& headers = list.ColumnHeaders();
    headers.Clear();
    for (int i = 0; i < 15; ++i) {
        const QString caption = hostCaptions ? mPublic::GetResourceString(kFirstCaption + i)
                                             : QString::fromLatin1(kColumns[i].caption);
        headers.Add(0, QString(), caption, kColumns[i].width);
    }
}

controls::ListItem AddCredentialResultRow(controls::ListView& list, const adodb::Recordset& record, bool accessDenied)
{
    // Returns before the record is touched, so the row holds neither owner nor credential id.
    // RowCredential then answers 0 and the context menu does not open on it.
    if (accessDenied) {
        controls::ListItem row = list.ListItems().Add(0, QString(), QString());
        row.setSubItems(1, QStringLiteral("<Access Denied>"));
        return row;
    }
    const int32_t owner = record.Fields(QStringLiteral("HostUserId")).toInt();
    QString firstName, lastName;
    mPublic::GetPersonNamesForCredential(owner, firstName, lastName);
    controls::ListItem row = list.ListItems().Add(0, QString(), QString::number(owner), owner >= 0 ? RI_Person : RI_NoPerson);
    row.setSubItems(1, lastName);
    row.setSubItems(2, firstName);
    // The IDF is still filled here, as sub-item 3. The credential's own columns follow it,
    // starting with "CID" as sub-item 4.
    row.setSubItems(3, mPublic::GetIDFString(int16_t(record.Fields(QStringLiteral("IDF")).toInt())));
    mPublic::SetCredentialRowSubitems(list, row, record, kResultSubItemOffset);
    return row;
}

// Text that is not a number gives 0, as on an access-denied row, so 0 alone does not prove that
// there is an owner.
int32_t RowOwner(const controls::ListItem& row) { return row.Text().trimmed().toInt(); }
QString RowLastName(const controls::ListItem& row) { return row.SubItems(1); }
QString RowFirstName(const controls::ListItem& row) { return row.SubItems(2); }
int32_t RowCredential(const controls::ListItem& row)
{
    bool ok = false;
    // A missing or non-numeric Tag gives 0, which callers take as "not a credential".
    const int32_t id = row.Tag().toInt(&ok);
    return ok ? id : 0;
}

void EditResultCredential(CredentialEditorParent& parent, QWidget& window, int32_t credentialId, int32_t owner,
                          const QString& lastName, const QString& firstName)
{
    typelib::Credential credential;
    credential.InitializeObject2(&parent);
    // Set before the editor opens, so that its answer, which resets the state, cannot come first.
    mPublic::SetFormActiveState(window, QStringLiteral("ACTIVE"));
    credential.EditCredential(owner, credentialId,
                              QStringLiteral("Credential-") + lastName + QStringLiteral(", ") + firstName +
                                  QStringLiteral(" Properties"));
}

void AnswerResultList(QWidget& window, controls::ListView& list, const QString& component, int32_t id,
                      const QString& operation)
{
    // Done before the answer is looked at, so that a cancelled edit or another component's answer
    // also gives the window back.
    mPublic::SetFormActiveState(window, QStringLiteral("INACTIVE"));
    if (operation != QStringLiteral("OK") || component != QStringLiteral("Credential")) return;
    controls::ListItem row = list.SelectedItem();
    if (row) mPublic::RefreshCredentialListEntry(list, row, id, kResultSubItemOffset);
}

void ResultListMouseUp(CredentialEditorParent& parent, controls::ListView& list, int button)
{
    if (button != controls::vbRightButton || list.ListItems().Count() == 0) return;
    const controls::ListItem row = list.SelectedItem();
    // The row under the menu must be a credential; the other selected rows are not checked here.
    if (!row || RowCredential(row) <= 0) return;
    const bool several = mPublic::GetSelectCount(list, false) > 1;
    frmCredentialPopupMenu::DisplayMenu(&parent, RowOwner(row), RowLastName(row) + QStringLiteral(", ") + RowFirstName(row),
                                        list, kResultSubItemOffset, several);
}

// The first click only switches sorting on and keeps the order the list has. Clicking column 1
// twice sorts by it and then reverses it; a click on column 4 after that changes the key and keeps
// the reversed order.
void SortOnColumnClick(controls::ListView& list, int subItemIndex)
{
    if (!list.Sorted()) {
        list.setSorted(true);
        list.setSortKey(subItemIndex);
        return;
    }
    if (list.SortKey() == subItemIndex)
        list.setSortOrder(list.SortOrder() == controls::lvwAscending ? controls::lvwDescending : controls::lvwAscending);
    else
        list.setSortKey(subItemIndex);
}

} // namespace credentialops
