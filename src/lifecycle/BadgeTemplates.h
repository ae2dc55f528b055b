#pragma once
// The shared procedures that connect the rest of the component to badge templates and badge printing:
// which template a credential uses, a print or preview run over a list of credentials, and the
// credential editor's list of the badge templates the operator may use.
#include <QVector>
#include <cstdint>

class QComboBox;
class QWidget;

namespace mPublic {

// The credential's HostBadgeTemplate, 0 when the credential has no row.
void LookupBadgeTemplateId(int32_t CredentialId, int32_t& TemplateId);
// One print (Preview false) or preview run over the listed credentials; ParentForm owns the result window.
void PrintBadgeTemplateV25(QWidget*& ParentForm, QVector<int32_t>& aCredentialIds, bool& Preview);
// Entry 0 (no badge template, host message 511), then every badge template the operator may use and the
// current one; each entry's item data is the CanvasId. The current template's entry is selected, else entry 0.
void LoadBadgeTemplateCombo(QComboBox& Combo, int32_t& CurrentCanvasId);

} // namespace mPublic
