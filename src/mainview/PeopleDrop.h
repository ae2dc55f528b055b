#pragma once
// Persons dragged from the people list onto a group or folder of the tree. The drag data is one entry
// of the file-list format: the listed node's key and the persons' ids, joined by commas ("PF12,1044,1051").
#include <QString>
#include <QVector>
#include <cstdint>

namespace controls {
class DataObject;
class ListView;
class Node;
class TreeView;
}

namespace mainview {

// The person shown in this workstation's docked editor; 0 when none is.
int32_t ShownPerson();

// The start of the drag of the people listed for `listed`: with the rights to see and save persons and
// to see groups, the selected person rows (special rows are unselected) as the drag data, unless one of
// them is locked. No data and no allowed effect means no drag.
void StartPeopleDrag(controls::ListView& people, const controls::Node& listed, controls::DataObject& Data,
                     int& AllowedEffects);
// The feedback over the tree: the move effect over a group other than group 1, or a folder, that is not
// the listed node; the node under the pointer is then the tree's drop target.
void PeopleDragOver(controls::TreeView& tree, controls::DataObject& Data, int& Effect, double x, double y);
// The drop: move or copy by where the two nodes stand, after the operator's answer; one event 1211.
// Answers the persons moved or copied (none when the drop was refused or answered No).
QVector<int32_t> PeopleDragDrop(controls::TreeView& tree, controls::DataObject& Data, int& Effect, double x, double y);

// Refuses a change of the persons' memberships while one of them is locked: the box names each such
// person, after "The following people are currently locked. " and the cancelled text. The person shown
// in this workstation's docked editor without unsaved edits does not count: the editor follows.
bool RefusedForLocks(const QVector<int32_t>& HostUserIds, const QString& cancelled);

} // namespace mainview
