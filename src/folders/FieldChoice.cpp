/*
 * Fills a list field's choices, selects a value among them and lays the field's control over its
 * placeholder.
 */
#include "folders/FieldChoice.h"

#include "core/ErrorFrame.h"
#include "core/FormUtils.h"

#include <QComboBox>
#include <QWidget>

namespace mPublic {

void InitFieldComboFromDefaultList(QComboBox& combo, const QString& defaultList)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.InitFieldComboFromDefaultList"));
    frame.run([&](core::Step& step) {
        step(1);
        // Cleared before the test for an empty list, so old entries go in that case too.
        combo.clear();
        step(2);
        if (defaultList.isEmpty()) return;
        // "A\r\nB\r\n" gives three entries: A, B and an empty one.
        const QStringList pieces = defaultList.split(QLatin1Char('\r'));
        step(3);
        for (const QString& piece : pieces)
            combo.addItem(piece.startsWith(QLatin1Char('\n')) ? piece.mid(1) : piece);
        step(4);
        // An editable combo takes the first entry as its text when it is added; it shows none.
        if (combo.isEditable()) {
            combo.setCurrentIndex(-1);
            combo.setEditText(QString());
        } else if (combo.count() > 0) {
            combo.setCurrentIndex(0);
        }
    });
}

bool SelectOrOfferListItem(QComboBox& list, const QString& value)
{
    SelectListItemByText(list, value);
    // No selection after the search means that no entry matched.
    if (list.currentIndex() >= 0 || value.isEmpty()) return false;
    list.addItem(value);
    list.setCurrentIndex(list.count() - 1);
    return true;
}

void OverlayControl(QWidget& control, QWidget& placeholder)
{
    // The geometry is relative to the parent widget, so the places match only when both widgets
    // share a parent.
    const QRect place = placeholder.geometry();
    // Hiding comes first, so passing one widget for both still ends with it visible.
    placeholder.setVisible(false);
    control.setGeometry(place.x(), place.y(), place.width(), control.height());
    control.setVisible(true);
    control.raise();
}

} // namespace mPublic
