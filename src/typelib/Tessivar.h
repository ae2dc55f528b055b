#pragma once
// The public class through which the host starts, re-shows and stops the component.
#include "hostapi/NTConnection.h"
#include "hostapi/Parent.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <cstdint>

namespace typelib {

// The host's software-event record: the event number, and the comma-separated text read at byte 36.
struct SoftwareEventMessage {
    int32_t EventNumber = 0;
    QString Text;
};

class Tessivar : public QObject {
    Q_OBJECT
public:
    static constexpr const char* ClassId = "{0D4EA207-8CE4-4275-92D6-A04218AB474E}";
    static constexpr const char* InterfaceId = "{E81D30B5-7DDA-400F-BCCA-CBE445C4099D}";

    Tessivar();
    ~Tessivar() override;

    // Members in interface order.
    void Show(hostapi::NTConnectionPtr ntConnection, const QString& dbConnectionString, hostapi::ParentPtr parent,
              const QString& photoPath = {}, const QString& appPath = {});
    bool Shutdown(bool force);
    void ShowEx(hostapi::NTConnectionPtr ntConnection, const QString& dbConnectionString, hostapi::ParentPtr parent,
                const QString& photoPath = {}, const QString& appPath = {});
    void ReShow();
    void OnSoftwareEvent(SoftwareEventMessage& message);
    void OnSyncData(QString sType, int32_t lData, QVariant vData, QString sender, QString recipient);
    void setNTConnection(hostapi::NTConnectionPtr ntConnection);
    void setDBConnection(const QString& connectionString);
    void setParent(hostapi::ParentPtr parent);
    void Show2(const QString& photoPath = {}, const QString& appPath = {});

    // The number of attempts the last ShowEx made to open the connection.
    int16_t connectRetryCount() const { return ConnectRetryCount; }

private:
    // Show and Show2: a start request returns at once; the start-up runs from the timer.
    void RequestStart(const QString& member, hostapi::NTConnectionPtr ntConnection, const QString& dbConnectionString,
                      hostapi::ParentPtr parent, const QString& photoPath, const QString& appPath);
    bool CheckOperatorPermission();

    hostapi::NTConnectionPtr ntConnection_;
    QString dbConnectionString_;
    hostapi::ParentPtr parent_;
    int16_t ConnectRetryCount = 0;
};

// Dispatch ids of the members.
namespace TessivarDispId {
inline constexpr uint32_t Show = 0x60030004, Shutdown = 0x60030005, ShowEx = 0x60030006, ReShow = 0x60030007,
                          OnSoftwareEvent = 0x60030008, OnSyncData = 0x60030009, NTConnection = 0x68030002,
                          DBConnection = 0x68030001, Parent = 0x68030000, Show2 = 0x6003000C;
}

} // namespace typelib
