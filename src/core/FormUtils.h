#pragma once
// Small shared procedures of the windows: selecting entries of combo boxes and lists by item data or
// text, key filters, filling and sorting combo boxes, the layout of the simple list windows, disabling
// a parent while its child is open, operator text for SQL literals and file names, 16-bit conversions.
// Entry positions and counts are 32-bit, so lists of any length are handled alike.
#include <QString>
#include <QStringList>
#include <cstdint>

class QComboBox;
class QListWidget;
class QWidget;
namespace controls { class ColumnHeader; class ListView; }

namespace mPublic {

// Selects the first entry whose item data equals the value; no such entry leaves the selection alone.
void SelectComboItemByData(QComboBox& combo, int32_t value);
// The same, except that -1 with an entry carrying -1 leaves no entry selected.
void SelectComboItemByDataOrNone(QComboBox& combo, int32_t value);
// Clears the selection, then selects the first entry whose text equals the text (case counts).
void SelectListItemByText(QComboBox& list, const QString& text);
void SelectListItemByText(QListWidget& list, const QString& text);
void SetComboToString(QComboBox& combo, const QString& text);
// Text of the first entry whose item data equals the value; "" when there is none.
QString GetComboString(QComboBox& combo, int32_t value);
// Position (from 1) of the first row whose tag equals the id as a number; -1 when there is none.
int32_t FindListItemIndexByTag(controls::ListView& list, int32_t id);
// Digits and Backspace pass; any other key beeps and is cancelled (set to 0).
void DigitsOnlyKeyFilter(int16_t& KeyAscii);
// Clears the combo box, adds the first `count` texts with their positions (from 0) as item data and
// leaves no entry selected.
void FillComboFromArray(QComboBox& combo, const QStringList& texts, int32_t count);
// Sorts the entries with their item data by text, descending for "DSC" (any letter case); the hidden
// sorted combo box is the original's helper and is left holding the ascending order.
void SortCombo(QComboBox& combo, const QString& order, QComboBox& sortedCombo);
// 1 when none of the selected rows has the property, 2 when all have it, 3 when some have.
int16_t GetSelectionTriState(int32_t countWithProperty, int32_t countSelected);
// Lays out a list window: list at 75,90 twips filling the window, Help, OK and Cancel on one row below.
void LayoutListForm(QWidget& form, QWidget& list, QWidget& helpButton, QWidget& okButton, QWidget& cancelButton);
// A click on a column heading of a picker's list: the first click sorts by that column (ascending), a
// click on the sort column reverses the order, a click on another column sorts by it in the same order.
void SortListOnColumnClick(controls::ListView& list, const controls::ColumnHeader& column);
// "ACTIVE": the window's content is disabled while its child is open; anything else enables it again.
// Only the content is disabled, so the child windows owned by the window stay usable.
void SetFormActiveState(QWidget& form, const QString& state);
// Every apostrophe doubled, for inside an SQL text literal.
QString QuoteSQLText(const QString& text);
// Without the characters / \ ? > < | * " and tab.
QString StripFileNameChars(const QString& text);
// The bits of a 16-bit value read as 0 to 65535.
int32_t IntToUnsigned(int16_t value);
// The 16-bit value with the same bits as 0 to 65535; out of range is reported and gives 0.
int16_t LongToUInt(int32_t value);

} // namespace mPublic

namespace core {
// Leading and trailing blanks removed (blanks only, as the original's Trim).
QString TrimSpaces(const QString& text);
}
