#pragma once
// How tessivar-host joins the delivery between workstations to the component and to its own window.
// Header only, so that the host library itself never depends on the component.
#include "core/AppState.h"
#include "core/Reports.h"
#include "host/HostParent.h"
#include "host/WorkstationDelivery.h"
#include "typelib/Tessivar.h"

#include <QPointer>

namespace host {

// The other workstations' events and messages, and this one's own echoes, go to the component; the
// window shows while they cannot arrive.
inline void ConnectDelivery(WorkstationDelivery& delivery, typelib::Tessivar& tessivar, HostWindow* hostWindow)
{
    delivery.onSoftwareEvent = [&tessivar](int32_t eventNumber, const QString& text) {
        typelib::SoftwareEventMessage message{eventNumber, text};
        tessivar.OnSoftwareEvent(message);
    };
    delivery.onSyncData = [&tessivar](const QString& component, int32_t action, const QString& data, const QString& sender) {
        tessivar.OnSyncData(component, action, data, sender, QString());
    };
    delivery.onStopped = [window = QPointer<HostWindow>(hostWindow)](const QString& reason) {
        if (window) window->deliveryStopped(reason);
    };
    delivery.onResumed = [window = QPointer<HostWindow>(hostWindow)] {
        // What ended the delivery's session most likely ended the component's too: it is opened again
        // (with the application role) before the rows written meanwhile reach the component, which then
        // shows them rather than report the loss.
        if (core::g_DBConnection && core::g_DBConnection->TransactionDepth() == 0 && !SessionAnswers(*core::g_DBConnection))
            mPublic::ReconnectDB();
        if (window) window->deliveryResumed();
    };
}

} // namespace host
