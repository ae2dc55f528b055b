#pragma once
// A parent object: the owner window and the notification every child sends up. Callback is a direct,
// synchronous call, so the receiver acts before the sender goes on.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>

namespace hostapi {

class Parent {
public:
    virtual ~Parent() = default;
    // The owner window (the original's hwnd); may be null when the parent has no window.
    virtual QWidget* hwnd() = 0;
    virtual void Callback(const QString& component, int32_t id, const QString& operation, const QString& data) = 0;
};

using ParentPtr = std::shared_ptr<Parent>;

// Texts the component sends and compares.
namespace CallbackOperation {
inline const QString Load = QStringLiteral("Load");
inline const QString Close = QStringLiteral("Close");
inline const QString LaunchReportMgr = QStringLiteral("LaunchReportMgr");
inline const QString LaunchBadgeDesigner = QStringLiteral("LaunchBadgeDesigner");
inline const QString OK = QStringLiteral("OK");
inline const QString Cancel = QStringLiteral("CANCEL");
inline const QString Delete = QStringLiteral("DELETE");
inline const QString Unassign = QStringLiteral("UNASSIGN");
inline const QString Apply = QStringLiteral("APPLY");
}

} // namespace hostapi
