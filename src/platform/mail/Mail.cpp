/*
 * Checks that the attachment is an existing file, then passes its path to the installed hand-off
 * or, while that is empty, to xdg-email; a missing file and a refused hand-off both end in a
 * ComError numbered 53.
 */
#include "platform/mail/Mail.h"

#include "platform/ComError.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace mail {

namespace {

HandOff& currentHandOff()
{
    static HandOff handOff;
    return handOff;
}

bool runXdgEmail(const QString& path)
{
    // startDetached tells only whether the program started, so true says nothing of a message
    // being written or sent.
    return QProcess::startDetached(QStringLiteral("xdg-email"), {QStringLiteral("--attach"), path});
}

} // namespace

void setHandOff(HandOff handOff) { currentHandOff() = std::move(handOff); }

void SendToDefaultEmail(const QString& folder, const QString& fileName)
{
    const QString path = QDir(folder).filePath(fileName);
    if (!QFileInfo(path).isFile())
        throw platform::ComError(53, QStringLiteral("File not found"), QStringLiteral("SendToDefaultEmail"));
    const HandOff& handOff = currentHandOff();
    const bool handed = handOff ? handOff(path) : runXdgEmail(path);
    if (!handed)
        throw platform::ComError(53, QStringLiteral("The mail program could not be started"),
                                 QStringLiteral("SendToDefaultEmail"));
}

} // namespace mail
