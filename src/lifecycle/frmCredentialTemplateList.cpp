#include "lifecycle/frmCredentialTemplateList.h"

#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/Permissions.h"

#include <QComboBox>
#include <QVector>

namespace mPublic {

void LoadLinkedTemplateCombo(QComboBox& Combo, int32_t CurrentTemplateId)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.LoadLinkedTemplateCombo"));
    frame.run([&](core::Step& step) {
        step(1);
        Combo.clear();
        step(2);
        QVector<int32_t> ids;
        core::Host().PermissionsGranted(hostapi::HostObjectListType::CredentialTemplates, ids);
        step(3);
        auto rs = core::DB().Execute(QStringLiteral("select CredentialId, HostDescription from UserCredentials"
                                                    " where IsTemplate <> 0 and CredentialId > 1"
                                                    " order by lower(HostDescription), CredentialId"));
        step(4);
        for (; !rs.EOF_(); rs.MoveNext()) {
            const int32_t id = rs.Fields(QStringLiteral("CredentialId")).toInt();
            if (id == CurrentTemplateId || IsIDAllowed(id, ids))
                Combo.addItem(rs.Fields(QStringLiteral("HostDescription")).toString(), id);
        }
        step(5);
        rs.Close();
        Combo.setCurrentIndex(-1);
    });
}

} // namespace mPublic
