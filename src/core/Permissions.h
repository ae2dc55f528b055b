#pragma once
// The operator's rights as the host keeps them: feature rights, sub-permissions of a component type,
// the tabs an operator may see, the lists of objects the operator may use, and whether a person is
// within the operator's groups.
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"

#include <QString>
#include <QTabWidget>
#include <QVector>
#include <cstdint>

namespace mPublic {

// SubPermissions(key).CanView for the component type.
bool MyPermissionGranted(int32_t componentType, const QString& key);
// The same for badge printing (component type 89), e.g. "BadgesOverridePrintControl".
bool IsPermissionGranted(const QString& key);
bool FindCredentialByPINAllowed();
bool DisplayKPCodesAllowed();

// The loaders of the lists of objects the operator may use; each traces the count the host answered.
// A list the host leaves empty allows no object of its type.
void LoadAllowedBadgeTemplates(QVector<int32_t>& ids);
void LoadAllowedControllers(QVector<int32_t>& ids);
void LoadAllowedDoorGroups(QVector<int32_t>& ids);
void LoadAllowedMasterDoorGroups(QVector<int32_t>& ids);
void LoadAllowedPersonTemplates(QVector<int32_t>& ids);

// True when the id is in the list; an empty or never-filled list allows nothing. Lists of any length
// are searched to their end.
bool IsIDAllowed(int32_t id, const QVector<int32_t>& ids);
bool IsObjectAllowed(int32_t id, const QVector<int32_t>& ids);
// The list has elements (a list the host never filled has none).
bool IsArrayDimensioned(const QVector<int32_t>& ids);

// The person is a member of at least one group the operator may see.
bool IsPersonAllowed(int32_t hostUserId);
bool IsCurrentOperatorAdminitratorsMember();

// Shows every tab whose caption, used as the sub-permission key of the component type, may be viewed,
// hides the others, hides the whole control when none is left, and answers the number left visible
// (0 after an unexpected error). The tab control offers Tabs(), TabCaption(i), setTabVisible(i, bool)
// and setVisible(bool); a QTabWidget is served by the overload below.
template <class TabControl>
int16_t ApplyTabPermissions(int32_t componentType, TabControl& tabs)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.ApplyTabPermissions"));
    return frame.run(int16_t(0), [&](core::Step& step) -> int16_t {
        step(1);
        auto& security = core::Host().security();
        security.setComponentType(static_cast<int16_t>(componentType));
        step(2);
        const int count = tabs.Tabs();
        int visible = count;
        step(3);
        for (int i = 0; i < count; ++i) {
            tabs.setTabVisible(i, true);
            if (!security.SubPermissions(tabs.TabCaption(i)).CanView) {
                tabs.setTabVisible(i, false);
                --visible;
            }
        }
        step(4);
        if (visible <= 0) tabs.setVisible(false);
        return static_cast<int16_t>(visible);
    });
}

namespace detail {
struct QTabWidgetTabs {
    QTabWidget& w;
    int Tabs() const { return w.count(); }
    QString TabCaption(int i) const { return w.tabText(i); }
    void setTabVisible(int i, bool visible) { w.setTabVisible(i, visible); }
    void setVisible(bool visible) { w.setVisible(visible); }
};
} // namespace detail

inline int16_t ApplyTabPermissions(int32_t componentType, QTabWidget& tabs)
{
    detail::QTabWidgetTabs adapter{tabs};
    return ApplyTabPermissions(componentType, adapter);
}

} // namespace mPublic
