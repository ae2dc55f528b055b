/*
 * Each procedure runs its steps inside an ErrorFrame and hands results back through reference
 * parameters or the combo box. Template lookups read the database through core::DB(), while
 * printing is passed whole to a BadgePrintObject that lives for one call. The combo's entries and
 * its selected index are worked out in the same pass over the recordset.
 */
#include "lifecycle/BadgeTemplates.h"

#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/Permissions.h"
#include "core/Reports.h"
#include "typelib/BadgePrintObject.h"

#include <QComboBox>
#include <memory>

namespace mPublic {

void LookupBadgeTemplateId(int32_t CredentialId, int32_t& TemplateId)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.LookupBadgeTemplateId"));
    frame.run([&](core::Step& step) {
        step(1);
        // Zeroed before the query, so a missing row leaves 0 instead of the caller's old value.
        TemplateId = 0;
        step(2);
        auto rs = core::DB().Execute(QStringLiteral("select HostBadgeTemplate from UserCredentials where CredentialId = ?"),
                                     {CredentialId});
        step(3);
        if (!rs.EOF_()) TemplateId = rs.Fields(0).toInt();
        rs.Close();
    });
}

void PrintBadgeTemplateV25(QWidget*& ParentForm, QVector<int32_t>& aCredentialIds, bool& Preview)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.PrintBadgeTemplateV25"));
    frame.run([&](core::Step& step) {
        step(1);
        // Released on every exit, also when the run failed.
        auto printer = std::make_unique<typelib::BadgePrintObject>();
        step(2);
        printer->setParentForm(ParentForm);
        printer->PrintBadges(aCredentialIds, Preview);
    });
}

void LoadBadgeTemplateCombo(QComboBox& Combo, int32_t& CurrentCanvasId)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.LoadBadgeTemplateCombo"));
    frame.run([&](core::Step& step) {
        step(1);
        Combo.clear();
        Combo.addItem(GetResourceString(511), 0);
        step(2);
        QVector<int32_t> allowed;
        LoadAllowedBadgeTemplates(allowed);
        step(3);
        auto rs = core::DB().ExecuteProcedure(QStringLiteral("sp_FetchAllBadgeTemplates"));
        step(4);
        // Entry 0 is already in the combo, so next starts at 1 and grows only with added entries.
        // With rows 10, 20, 30, where 20 is not allowed and 30 is current, 30 lands at index 2 and
        // selected becomes 2.
        int selected = 0, next = 1;
        for (; !rs.EOF_(); rs.MoveNext()) {
            const int32_t canvasId = rs.Fields(QStringLiteral("CanvasId")).toInt();
            // The current template skips the permission test, so it stays selectable for an
            // operator who may not use it.
            if (canvasId != CurrentCanvasId && !IsIDAllowed(canvasId, allowed)) continue;
            Combo.addItem(rs.Fields(QStringLiteral("DisplayName")).toString(), canvasId);
            if (canvasId == CurrentCanvasId) selected = next;
            ++next;
        }
        step(5);
        rs.Close();
        Combo.setCurrentIndex(selected);
    });
}

} // namespace mPublic
