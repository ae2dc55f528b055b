#pragma once
// Presenting a user-defined field: the choices of a list field from its ListDefaults text, and the
// control chosen to show a field laid over the field's placeholder.
#include <QString>

class QComboBox;
class QWidget;

namespace mPublic {

// Replaces the combo's entries with the pieces of the list: cut at every carriage return, one line
// feed at the start of a piece dropped, empty pieces kept; an empty list gives no entries. A pick-only
// combo that received entries has its first one selected; an editable one has none selected.
void InitFieldComboFromDefaultList(QComboBox& combo, const QString& defaultList);

// Selects the first entry equal to the value (case counts). A value that is not among the entries and not
// empty is added as the last entry and selected; answers whether it was added.
bool SelectOrOfferListItem(QComboBox& list, const QString& value);

// Hides the placeholder and puts the control at its top, left and width (the control keeps its
// height), shown and in front. The same widget for both ends shown and in front. No error frame of its
// own: a failure reaches the caller's.
void OverlayControl(QWidget& control, QWidget& placeholder);

} // namespace mPublic
