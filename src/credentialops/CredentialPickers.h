#pragma once
// The drop-down pickers that several windows share: credential types, status comments, card formats.
class QComboBox;

namespace mPublic {

// The eight credential type names in code order (item data the code), code 1 selected. The combo must
// not be sorted, so that a position is its code.
void LoadIDFCombo(QComboBox& Combo);
// Host messages 656 to 658 always; 3050 to 3056 unless empty or starting with "<reserved" in any case.
// The first entry is selected. The operator may still type a comment of his own.
void LoadStatusCommentCombo(QComboBox& Combo);
// Appends the card-format library's formats, each with its format number as item data (the number that
// UserCredentials.HostCardType stores). The combo is not cleared first.
void InitCardFormatCombo(QComboBox& Combo);

} // namespace mPublic
