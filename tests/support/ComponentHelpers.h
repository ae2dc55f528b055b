#pragma once
// Small helpers that component tests share.
#include "platform/ComError.h"
#include "platform/ui/Ui.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>

namespace testsupport {

// Runs f and answers the number of the error it raised (0 when it raised none), with its description.
template <typename F>
int32_t errorOf(F&& f, QString* description = nullptr)
{
    try {
        f();
    } catch (const platform::ComError& e) {
        if (description) *description = e.Description();
        return e.Number();
    }
    return 0;
}

// Lets windows that were unloaded during the test go, as the event loop would.
inline void processDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The procedures named by the error reports shown, in order.
inline QStringList reportedProcedures(const ui::BoxScript& boxes)
{
    QStringList names;
    for (const QString& text : boxes.texts()) {
        const int at = text.indexOf(QStringLiteral("Function Name: "));
        if (at >= 0) names << text.mid(at + 15).section(QLatin1Char('\n'), 0, 0);
    }
    return names;
}

} // namespace testsupport
