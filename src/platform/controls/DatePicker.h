#pragma once
// The date and time picker: a drop-down calendar, a custom display format and the value as a date with
// its time of day. Change is raised for every new value, by the operator or by code.
#include <QDateTimeEdit>

namespace controls {

class DatePicker : public QDateTimeEdit {
    Q_OBJECT
public:
    explicit DatePicker(QWidget* parent = nullptr) : QDateTimeEdit(parent)
    {
        setCalendarPopup(true);
        connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] { emit Change(); });
    }
    QDateTime Value() const { return dateTime(); }
    void setValue(const QDateTime& value) { setDateTime(value); }
    // A Qt display pattern.
    void setCustomFormat(const QString& pattern) { setDisplayFormat(pattern); }

signals:
    void Change();
};

} // namespace controls
