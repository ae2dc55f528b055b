#pragma once
// The system's Save As dialog: answers the full path the operator chose, or "" when the operator
// cancelled. Choosing an existing file asks before it is replaced. A dialog that fails raises an error
// in the caller's error frame, so that a failure is never taken for a cancel.
#include "platform/ui/Ui.h"

#include <QString>

namespace CommonDlgs {

// Filter: description and pattern pairs separated by "|" ("Pictures|*.jpg|All files|*.*").
QString ShowSaveFileDialog(const QString& InitialDir, const QString& DefaultFileName, const QString& Filter,
                           const QString& DefaultExt);

// The request the dialog is shown with; a DefaultFileName longer than 260 characters is refused.
ui::SaveFileRequest BuildOpenFileName(const QString& InitialDir, const QString& DefaultFileName, const QString& Filter,
                                      const QString& DefaultExt);

} // namespace CommonDlgs
