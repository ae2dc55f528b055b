#pragma once
// The windows the person menu opens with a selection of persons: the group editor and the list of the
// credentials of several persons. Each is connected in frmMainViewPersons.cpp as it becomes part of
// the component; while one is not available, the items that open it are offered disabled.
#include <QString>
#include <QVector>
#include <cstdint>

class frmMainView;

namespace mainview {

bool GroupEditAvailable();
// The group editor owned by the main window, with the main window's photo folder, for the persons.
void OpenGroupEdit(frmMainView& parent, const QString& photoPath, const QVector<int32_t>& hostUserIds);
bool CredentialsOfPeopleAvailable();
void OpenCredentialsOfPeople(frmMainView& parent, const QVector<int32_t>& hostUserIds);

} // namespace mainview
