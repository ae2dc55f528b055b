#pragma once
// A picture box of the fingerprint tab: a finger box the operator clicks to choose a finger (its colour
// shows the choice), or a large finger picture that keeps what is drawn into it, stretched over the
// whole box, until it is cleared.
#include "platform/controls/PictureBox.h"

#include <QDateTime>
#include <QImage>

class QDateTimeEdit;

namespace credential {

// A date set by the program: the picker's own handling (its Change) does not run.
void SetPickerQuietly(QDateTimeEdit* picker, const QDateTime& value);

class BiometricPicture : public controls::PictureBox {
    Q_OBJECT
public:
    explicit BiometricPicture(QWidget* parent = nullptr);

    void PaintPicture(const QImage& picture);
    void Cls();
    bool HasPicture() const { return !picture_.isNull(); }
    const QImage& picture() const { return picture_; }

signals:
    void Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage picture_;
    bool pressed_ = false;
};

} // namespace credential
