#pragma once
// The small pictures of the credential lists: a person, a credential, a credential without a person.
// The main window's list and the credential search windows show the same ones.
#include <QColor>
#include <QPixmap>

namespace mainview {

QPixmap blankPicture(int size);
QPixmap personPicture();
QPixmap cardPicture(const QColor& colour, bool questionMark);
// The credential of a person and the credential without one, as the lists show them.
inline QPixmap credentialPicture() { return cardPicture(QColor(250, 250, 250), false); }
inline QPixmap ownerlessCredentialPicture() { return cardPicture(QColor(170, 170, 170), true); }

} // namespace mainview
