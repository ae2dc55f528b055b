#pragma once
// Internal: the data of the drag in progress between two controls of this process. Qt carries only a
// marker format; the DataObject itself stays here for the length of the drag.
#include "platform/controls/DataObject.h"

#include <QMimeData>
#include <QPointF>

class QWidget;

namespace controls::detail {

inline const QString kDragMimeType = QStringLiteral("application/x-tessivar-dragdata");

// The drag data while a drag runs, null otherwise.
DataObject* currentDrag();
void setCurrentDrag(DataObject* data);
// The installed drag driver; empty for the platform's drag.
const DragDriver& dragDriver();

// Positions of events: widget pixels of `from` to twips relative to `to`.
QPointF twipsIn(const QWidget* from, const QWidget* to, const QPointF& pixels);
// Twips relative to `from` to pixels of `to`.
QPoint pixelsIn(const QWidget* from, const QWidget* to, double xTwips, double yTwips);

} // namespace controls::detail
