// Checking a record before it is stored: the names, then every user-defined field value against its
// definition. All failing fields are listed together beside the host window, so the operator sees every
// problem at once; person templates and group edit relax the checks.
#include "person/frmPerson.h"

#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/Reports.h"
#include "core/frmShowList.h"
#include "person/UdfValueCodec.h"
#include "person/UdfValues.h"
#include "platform/controls/FlexGrid.h"
#include "platform/ui/Ui.h"
#include "setup/UdfTypes.h"

#include <QCheckBox>

namespace {

// Host messages of the reasons a field is listed with.
namespace Reason {
inline constexpr int32_t Required = 3378, NotUniqueText = 3379, NotUniqueNumber = 3380, NotADate = 3381,
                         NotANumber = 3382;
}

// The reason a value of the type fails with, or 0 for a type that is never checked.
int32_t failureReasonOf(int16_t type, bool templateMode)
{
    switch (type) {
    case setup::UDFT_Date: return Reason::NotADate;
    case setup::UDFT_Numeric: return Reason::NotANumber;
    case setup::UDFT_UniqueNumber: return templateMode ? Reason::NotANumber : Reason::NotUniqueNumber;
    case setup::UDFT_AutoUniqueNumber:
    case setup::UDFT_AutoSequentialNumber: return Reason::NotUniqueNumber;
    case setup::UDFT_UniqueText: return Reason::NotUniqueText;
    default: return 0;
    }
}

// Replaces a box's text only when it differs, so that an unchanged name raises no change.
void setTextIfDifferent(controls::TextBox& box, const QString& text)
{
    if (box.text() != text) box.setText(text);
}

} // namespace

bool frmPerson::GeneralTabUDFApplied(int fieldNo) const
{
    if (!s_.IsGroupEditMode) return true;
    const QCheckBox* tick = fieldNo >= 1 && fieldNo <= setup::GeneralTabUDFCount ? chkPersonFieldOverlay[fieldNo].data() : nullptr;
    return tick && tick->isChecked() && GroupEditMayWrite(m_UDFType[fieldNo], 0);
}

bool frmPerson::UDFGridRowApplied(int tab, int row) const
{
    if (!s_.IsGroupEditMode) return true;
    const controls::FlexGrid* grid = grdUDF[tab];
    return grid->TextMatrix(row, UDFGridMarkCol) == UDFGridMarked && GroupEditMayWrite(grid->RowData(row), tab);
}

bool frmPerson::VerifyRequiredPersonData()
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.VerifyRequiredPersonData"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        setTextIfDifferent(*txtPersonName[0], txtPersonName[0]->text().trimmed());
        setTextIfDifferent(*txtPersonName[1], txtPersonName[1]->text().trimmed());
        step(2);
        if (!s_.IsTemplateMode && (txtPersonName[0]->text().isEmpty() || txtPersonName[1]->text().isEmpty())) {
            ui::MsgBox(mPublic::GetResourceString(1359), ui::vbInformation, core::ProductBoxTitle);
            return false;
        }
        step(3);
        return ValidateUDFS();
    });
}

bool frmPerson::ValidateUDFS()
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.ValidateUDFS"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        const QString requiredReason = mPublic::GetResourceString(Reason::Required);
        step(2);
        frmShowList& list = frmShowList::instance();
        list.SetTitleAndLabel(mPublic::GetResourceString(3431), mPublic::GetResourceString(3432));
        list.ClearRows();
        bool failed = false;
        step(3);
        adodb::Recordset rs = core::DB().Execute(
            QStringLiteral("select FieldNo, Caption, Tab, type, required from UserDefinedFieldSetup order by tab, Fieldno"));
        core::OnExit close([&] { rs.Close(); });
        for (; !rs.EOF_(); rs.MoveNext()) {
            step(4);
            const int16_t fieldNo = int16_t(rs.Fields(QStringLiteral("FieldNo")).toInt());
            const int16_t tab = int16_t(rs.Fields(QStringLiteral("Tab")).toInt());
            const int16_t type = int16_t(rs.Fields(QStringLiteral("type")).toInt());
            const bool required = rs.Fields(QStringLiteral("required")).toInt() != 0;
            QString value;
            bool applied = true;
            controls::FlexGrid* grid = nullptr;
            int gridRow = 0;
            if (fieldNo <= setup::GeneralTabUDFCount) {
                if (!UDFControl(fieldNo)) continue;
                value = UDFControlText(fieldNo).trimmed();
                applied = GeneralTabUDFApplied(fieldNo);
            } else {
                // The fields of the further tabs live in the grid of their tab; a field without a row
                // there is skipped.
                grid = tab >= 1 && tab <= UDFTabCount ? grdUDF[tab].data() : nullptr;
                gridRow = grid ? rowOfField(*grid, fieldNo) : 0;
                if (gridRow == 0) continue;
                value = grid->TextMatrix(gridRow, UDFGridValueCol).trimmed();
                applied = UDFGridRowApplied(tab, gridRow);
            }
            const auto addRow = [&](const QString& reason) {
                list.AddRow(GetCustomizedTabCaption(tab), QString::number(fieldNo), rs.Fields(QStringLiteral("Caption")).toString(),
                            reason);
                failed = true;
            };
            step(5);
            if (applied && !s_.IsTemplateMode && required && value.isEmpty()) addRow(requiredReason);
            // A text kept from before the field became a date field is left to the operator to replace.
            if (type == setup::UDFT_Date && isKeptUdfText(fieldNo, value)) continue;
            step(6);
            QString reason;
            const bool fits = ValidateUDF(fieldNo, type, value, reason, s_.IsTemplateMode);
            if (applied && !fits) {
                addRow(reason);
                continue;
            }
            step(7);
            // A date is shown again in the one local form, with two-digit day and month; a text that is no
            // date (in a field group edit does not apply) is left as typed.
            if (type == setup::UDFT_Date && !value.isEmpty()) {
                const QDate date = UdfValueCodec::ReadLocalDate(value);
                if (date.isValid()) {
                    const QString shown = UdfValueCodec::LocalDateText(date);
                    if (grid)
                        grid->setTextMatrix(gridRow, UDFGridValueCol, shown);
                    else if (UDFControlText(fieldNo) != shown)
                        setUDFControlText(fieldNo, shown);
                }
            }
        }
        step(8);
        if (failed) {
            list.ShowModeless(dynamic_cast<QWidget*>(parent_));
            return false;
        }
        frmShowList::Unload();
        return true;
    });
}

bool frmPerson::ValidateUDF(int16_t FieldNo, int16_t FieldType, const QString& Value, QString& FailureReason,
                            bool TemplateMode)
{
    ui::MousePointerGuard hourglass;
    FailureReason.clear();
    core::ErrorFrame frame(QStringLiteral("frmPerson.ValidateUDF"));
    bool fits = true;
    const bool completed = frame.run([&](core::Step& step) {
        step(1);
        if (Value.isEmpty()) return;
        const auto unique = [&] { return mPublic::IsUniqueUDF(s_.CurrentHostUserId, FieldNo, Value); };
        step(2);
        switch (FieldType) {
        case setup::UDFT_Date: fits = UdfValueCodec::ReadLocalDate(Value).isValid(); break;
        case setup::UDFT_Numeric: fits = UdfValueCodec::IsNumber(Value); break;
        case setup::UDFT_UniqueNumber:
            fits = UdfValueCodec::IsNumber(Value) && (TemplateMode || unique());
            break;
        case setup::UDFT_AutoUniqueNumber:
        case setup::UDFT_AutoSequentialNumber:
            // A template holds the marker, or a number its persons never get.
            fits = TemplateMode || (UdfValueCodec::IsNumber(Value) && unique());
            break;
        case setup::UDFT_UniqueText: fits = TemplateMode || unique(); break;
        default: break;
        }
    });
    // A value whose check could not be made does not pass unseen.
    if (!completed) fits = false;
    if (!fits) {
        const int32_t reason = failureReasonOf(FieldType, TemplateMode);
        if (reason != 0) FailureReason = mPublic::GetResourceString(reason);
        else fits = true;
    }
    return fits;
}
