/*
 * Builds the request for the Save As dialog, shows it, and turns its three outcomes into a path,
 * an empty string or a ComError.
 */
#include "core/CommonDlgs.h"

#include "platform/ComError.h"

namespace CommonDlgs {

namespace {
constexpr int kMaxFileName = 260;
}

ui::SaveFileRequest BuildOpenFileName(const QString& InitialDir, const QString& DefaultFileName, const QString& Filter,
                                      const QString& DefaultExt)
{
    // A name of exactly 260 characters still passes; 261 raises the error before any dialog is
    // shown.
    if (DefaultFileName.size() > kMaxFileName)
        throw platform::ComError(platform::errnum::InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"),
                                 QStringLiteral("CommonDlgs"));
    ui::SaveFileRequest request;
    request.title = QStringLiteral("Save As");
    request.initialDir = InitialDir;
    request.fileName = DefaultFileName;
    // Description and pattern pairs; a description without its pattern gets an empty one.
    QString filter = Filter;
    // An even number of bars means a pattern is missing: "Pictures|*.jpg|All files" has two and
    // gets a third, while "Pictures|*.jpg" has one and stays as it is. An empty filter stays
    // empty.
    if (!filter.isEmpty() && filter.count(QLatin1Char('|')) % 2 == 0) filter += QLatin1Char('|');
    request.filter = filter;
    request.defaultExt = DefaultExt;
    request.confirmOverwrite = true;
    return request;
}

QString ShowSaveFileDialog(const QString& InitialDir, const QString& DefaultFileName, const QString& Filter,
                           const QString& DefaultExt)
{
    const ui::SaveFileResult result = ui::ShowSaveFileDialog(BuildOpenFileName(InitialDir, DefaultFileName, Filter, DefaultExt));
    // The path ends at the first null character, if it holds one.
    if (result.ok) return result.path.section(QChar(0), 0, 0);
    if (result.cancelled) return QString();
    throw platform::ComError(75, QStringLiteral("The Save As dialog failed: ") + result.error, QStringLiteral("CommonDlgs"));
}

} // namespace CommonDlgs
