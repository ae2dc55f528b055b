#pragma once
// The result list that the credential search windows share (find, several people, find and assign):
// fifteen columns, the owner's id as row text and the credential's columns after the three person
// columns; with the window's editing, answers, context menu and sorting over that list.
#include "credential/CredentialEditorParent.h"
#include "platform/adodb/Adodb.h"

#include <QString>
#include <cstdint>

class QWidget;
namespace controls {
class ImageList;
class ListItem;
class ListView;
}

namespace credentialops {

// Where the credential's own columns begin: PID, last name, first name and IDF come first.
inline constexpr int16_t kResultSubItemOffset = 3;

// Pictures of the result list: a person, a credential, a credential without a person.
enum ResultImage { RI_Person = 1, RI_Credential = 2, RI_NoPerson = 3 };

// Sets up the fifteen columns ("PID" to "Reference#"), the report view and the pictures. With
// hostCaptions the captions are host messages 2581 to 2595.
void InitCredentialResultList(controls::ListView& list, bool hostCaptions);

// Appends the row of the record's credential: its owner id as text (picture of a person from 0 on, of a
// credential without one below 0), the owner's names, the IDF name and the credential's columns. A
// credential the operator may not see gets a row with "<Access Denied>" and nothing else, not even a Tag.
controls::ListItem AddCredentialResultRow(controls::ListView& list, const adodb::Recordset& record, bool accessDenied = false);

// The owner id the row shows (its text as a number), the names in columns 2 and 3.
int32_t RowOwner(const controls::ListItem& row);
QString RowLastName(const controls::ListItem& row);
QString RowFirstName(const controls::ListItem& row);
int32_t RowCredential(const controls::ListItem& row);

// Opens one credential in the editor for the window, which is disabled until the editor answers.
void EditResultCredential(CredentialEditorParent& parent, QWidget& window, int32_t credentialId, int32_t owner,
                          const QString& lastName, const QString& firstName);

// The editor's answer: the window is enabled again; exactly ("Credential", "OK") refreshes the
// selected row from the credential id column on.
void AnswerResultList(QWidget& window, controls::ListView& list, const QString& component, int32_t id,
                      const QString& operation);

// The right-button release over the list: the credential menu on the selected rows, when the selected
// row is a credential.
void ResultListMouseUp(CredentialEditorParent& parent, controls::ListView& list, int button);

// A header click: sorting on; the sort column again reverses the order, another column becomes the key.
void SortOnColumnClick(controls::ListView& list, int subItemIndex);

} // namespace credentialops
