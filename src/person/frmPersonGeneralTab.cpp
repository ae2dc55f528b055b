// The General tab: the record's id and date, the name fields, and user-defined fields 1 to 14, each with
// its caption label and the control its type asks for (a text box, an editable drop-down or a pick-only
// list).
#include "person/frmPerson.h"

#include "core/Dates.h"
#include "core/ErrorFrame.h"
#include "core/FormUtils.h"
#include "core/HostAccess.h"
#include "folders/FieldChoice.h"
#include "person/PanelLayout.h"
#include "person/UdfValueCodec.h"
#include "person/UdfValues.h"
#include "platform/controls/Control.h"
#include "setup/UdfTypes.h"

#include <QLabel>

namespace {

using person_layout::place;

// Fields 1 to 7 stand in the left column and the rest in the right one. With more than twice this
// many fields the row count would start again inside the right column, and field 15 would land on
// top of field 8.
constexpr int kFieldsPerColumn = 7;
// All positions and sizes here are in twips. The row step of 360 leaves 60 free below a box 300
// high.
constexpr int kFirstFieldTop = 1050, kFieldRowStep = 360, kFieldHeight = 300;
// Between a field's label and its box stands, in group edit, the box's tick (Multiple Person Edit).
constexpr int kLabelWidth = 1500, kTickRoom = 280, kFieldWidth = 2100;
// The left boxes start at 120 + 1500 + 280 = 1900 and end at 4000, which leaves 150 before the
// right column's labels at 4150. A wider label, tick room or box means moving the second value as
// well.
constexpr int kColumnLeft[2] = {120, 4150};

// Goes by the control's own style, not by the field's type. A null control or one that is no
// ComboBox gives false, because qobject_cast then yields null.
bool isPickOnly(const QWidget* control)
{
    const auto* combo = qobject_cast<const controls::ComboBox*>(control);
    return combo && combo->Style() == controls::vbComboDropdownList;
}

} // namespace

// Gives the controls provisional captions; LoadUserDefinedFieldSetups later sets the defined ones
// and swaps in drop-downs. The widgets are children of general, which therefore owns and deletes
// them.
void frmPerson::buildGeneralTab(QWidget* general)
{
    auto label = [general](const QString& name, const QString& text, int left, int top, int width) {
        auto* l = new QLabel(text, general);
        if (!name.isEmpty()) l->setObjectName(name);
        place(*l, left, top, width, 270);
        return l;
    };
    Label1[2] = label(QStringLiteral("Label1_2"), QStringLiteral("ID:"), 120, 60, 380);
    lblIdentity = label(QStringLiteral("lblIdentity"), {}, 500, 60, 2000);
    Label1[13] = label(QStringLiteral("Label1_13"), QStringLiteral("Record Last Updated:"), 4150, 60, 2200);
    lblLastUpdated = label(QStringLiteral("lblLastUpdated"), {}, 6400, 60, 1600);

    // Title, first, middle, last name and suffix, left to right.
    struct NameSlot { const char* caption; int left, width; };
    const NameSlot nameSlots[5] = {{"Title", 120, 900}, {"First Name", 1100, 1900}, {"Middle Name", 3100, 1200},
                               {"Last Name", 4400, 2500}, {"Suffix", 7000, 1000}};
    // The captions end where the name boxes below them begin.
    for (int i = 0; i < 5; ++i) {
        lblNameCaption[i] = label(QStringLiteral("lblNameCaption%1").arg(i), QString::fromLatin1(nameSlots[i].caption),
                                  nameSlots[i].left, 360, nameSlots[i].width);
        // Replaces the position set by the helper, whose height of 270 from 360 would reach 630
        // and cover the top of the boxes at 600. Here 345 + 255 ends exactly at 600.
        place(*lblNameCaption[i], nameSlots[i].left, 345, nameSlots[i].width, 255);
    }
    // Index 0 is the title in slot 0 and index 1 the suffix in slot 4. The handlers get this
    // index, not the slot.
    for (int i = 0; i < 2; ++i) {
        auto* combo = new controls::ComboBox(controls::vbComboDropdown, general);
        combo->setObjectName(QStringLiteral("cmbPersonName%1").arg(i));
        const NameSlot& s = nameSlots[i == 0 ? 0 : 4];
        place(*combo, s.left, 600, s.width, kFieldHeight);
        // The key comes as a pointer and goes on by reference, so the handler can change it for
        // the control.
        connect(combo, &controls::ComboBox::KeyPress, this, [this, i](int* key) { cmbPersonName_KeyPress(i, *key); });
        connect(combo, &controls::ComboBox::Change, this, [this, i] { cmbPersonName_Change(i); });
        connect(combo, &controls::ComboBox::Click, this, [this, i] { cmbPersonName_Change(i); });
        connect(combo, &controls::ComboBox::LostFocus, this, [this, i] { cmbPersonName_LostFocus(i); });
        cmbPersonName[i] = combo;
    }
    // The index order of the boxes differs from their order on screen: box 1 stands in slot 3 and
    // takes 80 characters, box 2 in slot 2 and takes 32.
    const int boxSlot[3] = {1, 3, 2};   // first, last, middle
    const int maxLength[3] = {32, 80, 32};
    for (int i = 0; i < 3; ++i) {
        auto* box = new controls::TextBox(general);
        box->setObjectName(QStringLiteral("txtPersonName%1").arg(i));
        box->setMaxLength(maxLength[i]);
        const NameSlot& s = nameSlots[boxSlot[i]];
        place(*box, s.left, 600, s.width, kFieldHeight);
        connect(box, &controls::TextBox::KeyPress, this, [this, i](int* key) { txtPersonName_KeyPress(i, *key); });
        connect(box, &controls::TextBox::Change, this, [this, i] { txtPersonName_Change(i); });
        txtPersonName[i] = box;
    }

    for (int n = 1; n <= setup::GeneralTabUDFCount; ++n) {
        const int column = n <= kFieldsPerColumn ? 0 : 1;
        // Field 8 gives (8 - 1) % 7 = 0 and starts the right column at 1050; field 14 gives 13 % 7
        // = 6 and stands at 1050 + 6 * 360 = 3210.
        const int top = kFirstFieldTop + ((n - 1) % kFieldsPerColumn) * kFieldRowStep;
        lblUserdefined[n] = label(QStringLiteral("lblUserdefined%1").arg(n), QStringLiteral("User Defined %1:").arg(n),
                                  kColumnLeft[column], top, kLabelWidth);
        // Each field gets a text box, whatever its type turns out to be, because fieldCombo takes
        // the parent and the geometry of a drop-down from it.
        auto* box = new controls::TextBox(general);
        box->setObjectName(QStringLiteral("txtPersonField%1").arg(n));
        box->setMaxLength(setup::MaxUDFValueLength);
        place(*box, kColumnLeft[column] + kLabelWidth + kTickRoom, top, kFieldWidth, kFieldHeight);
        connect(box, &controls::TextBox::Change, this, [this, n] { txtPersonField_Change(n); });
        txtPersonField[n] = box;
        m_UDFControls[n] = box;
        m_UDFType[n] = setup::UDFT_Text;
    }
    // Hidden from the start, it is handed to SortCombo as the third argument, both here and for
    // the drop-down editors of the grids.
    cmbHiddenSortedCombo = new controls::ComboBox(controls::vbComboDropdownList, general);
    cmbHiddenSortedCombo->setObjectName(QStringLiteral("cmbHiddenSortedCombo"));
    cmbHiddenSortedCombo->hide();
}

// Returns the field's combo from the given map and makes it at the first request, so its signals
// are connected once. The style counts only at creation; a caller must therefore always pair the
// same map with the same style.
controls::ComboBox* frmPerson::fieldCombo(QMap<int, QPointer<controls::ComboBox>>& combos, int fieldNo,
                                          controls::ComboStyle style)
{
    // Indexing adds a null entry for a new field. QPointer also turns null when Qt deletes the
    // widget, so a combo lost with its parent is made anew instead of being used after its
    // deletion.
    QPointer<controls::ComboBox>& combo = combos[fieldNo];
    if (!combo) {
        // Made on demand, in the place and with the properties of the field's text box.
        combo = new controls::ComboBox(style, txtPersonField[fieldNo]->parentWidget());
        combo->setObjectName(QStringLiteral("%1%2")
                                 .arg(style == controls::vbComboDropdownList ? QStringLiteral("cmbPersonFieldDropdownList")
                                                                             : QStringLiteral("cmbPersonFieldDropdown"))
                                 .arg(fieldNo));
        combo->setGeometry(txtPersonField[fieldNo]->geometry());
        combo->setMaxVisibleItems(12);
        connect(combo, &controls::ComboBox::Change, this, [this, fieldNo] { txtPersonField_Change(fieldNo); });
        connect(combo, &controls::ComboBox::Click, this, [this, fieldNo] { txtPersonField_Change(fieldNo); });
        watchKeys(combo);
    }
    return combo;
}

// Rebuilds the table of active controls from the field definitions, then lays out the General tab,
// the tab containers and the grids. It can run again after the definitions change: existing combos
// are reused and their lists refilled.
void frmPerson::LoadUserDefinedFieldSetups()
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.LoadUserDefinedFieldSetups"));
    // Filling the lists raises their change events; they change no record.
    const bool wasLoading = s_.IsLoading;
    s_.IsLoading = true;
    // Restores the former value instead of false, so a call made during another load leaves that
    // load's flag standing.
    core::OnExit restore([&] { s_.IsLoading = wasLoading; });
    frame.run([&](core::Step& step) {
        step(1);
        adodb::Recordset rs = core::DB().Execute(QStringLiteral(
            "select FieldNo, caption, color, Type, ListDefaults from UserDefinedFieldSetup where FieldNo <= ? order by FieldNo"),
            {setup::GeneralTabUDFCount});
        core::OnExit close([&] { rs.Close(); });
        // A field without a definition shows neither label nor control.
        for (int n = 1; n <= setup::GeneralTabUDFCount; ++n) m_UDFControls[n] = nullptr;
        // The lists are filled again below, so an old flag would make RestoreDefinedListItems
        // remove a defined entry.
        m_AddedListEntry.fill(false);
        step(2);
        for (; !rs.EOF_(); rs.MoveNext()) {
            const int n = rs.Fields(QStringLiteral("FieldNo")).toInt();
            if (n < 1 || n > setup::GeneralTabUDFCount) continue;
            const int type = rs.Fields(QStringLiteral("Type")).toInt();
            // Caption, colour, list and sort are each guarded separately, so a failure in one of
            // them does not keep the field from being shown.
            core::IgnoreErrors([&] { lblUserdefined[n]->setText(rs.Fields(QStringLiteral("caption")).toString()); });
            core::IgnoreErrors([&] {
                QPalette palette = lblUserdefined[n]->palette();
                palette.setColor(QPalette::WindowText, mPublic::UdfCaptionColor(rs.Fields(QStringLiteral("color")).toInt()));
                lblUserdefined[n]->setPalette(palette);
            });
            m_UDFType[n] = type;
            if (setup::IsListFieldType(type)) {
                const bool pickOnly = setup::IsPickOnlyFieldType(type);
                controls::ComboBox* combo = pickOnly ? fieldCombo(cmbPersonFieldDropdownList, n, controls::vbComboDropdownList)
                                                     : fieldCombo(cmbPersonFieldDropdown, n, controls::vbComboDropdown);
                combo->setVisible(true);
                m_UDFControls[n] = combo;
                const QString list = rs.Fields(QStringLiteral("ListDefaults")).toString();
                core::IgnoreErrors([&] { mPublic::InitFieldComboFromDefaultList(*combo, list); });
                // The two sorted variants of each drop-down kind are reordered after filling; the
                // other list types keep the order the fill gave them.
                const bool ascending = type == setup::UDFT_DropDownSortedAsc || type == setup::UDFT_DropDownListSortedAsc;
                const bool descending = type == setup::UDFT_DropDownSortedDesc || type == setup::UDFT_DropDownListSortedDesc;
                if (ascending || descending)
                    core::IgnoreErrors([&] {
                        mPublic::SortCombo(*combo, descending ? QStringLiteral("DSC") : QStringLiteral("ASC"), *cmbHiddenSortedCombo);
                    });
            } else {
                m_UDFControls[n] = txtPersonField[n];
            }
        }
        step(3);
        // Needs the finished m_UDFControls table. The containers follow before the grids, because
        // each grid takes its size from its container.
        DisplayUserDefinedControls();
        step(4);
        InitTabContainers();
        step(5);
        InitUDFGrids();
    });
}

// Brings the screen in line with m_UDFControls, where null means that the field is not defined.
void frmPerson::DisplayUserDefinedControls()
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.DisplayUserDefinedControls"));
    frame.run([&](core::Step& step) {
        QWidget* previous = cmbPersonName[1];
        for (int n = 1; n <= setup::GeneralTabUDFCount; ++n) {
            step(n);
            QWidget* control = m_UDFControls[n];
            // The drop-downs the field no longer uses stay out of sight.
            for (auto* combos : {&cmbPersonFieldDropdown, &cmbPersonFieldDropdownList}) {
                // constFind adds no entry for a field that never had a combo, which operator[]
                // would do.
                const auto it = combos->constFind(n);
                if (it != combos->constEnd() && *it && it->data() != control) (*it)->hide();
            }
            if (!control) {
                lblUserdefined[n]->hide();
                txtPersonField[n]->hide();
                continue;
            }
            lblUserdefined[n]->show();
            mPublic::OverlayControl(*control, *txtPersonField[n]);
            // The fields take the tab positions after the name fields, in field order.
            QWidget::setTabOrder(previous, control);
            previous = control;
        }
    });
}

// Reads whichever control the field has now. A field without one gives an empty string, the same
// as an empty control.
QString frmPerson::UDFControlText(int fieldNo) const
{
    QWidget* control = UDFControl(fieldNo);
    if (auto* combo = qobject_cast<controls::ComboBox*>(control)) return combo->Text();
    if (auto* box = qobject_cast<controls::TextBox*>(control)) return box->text();
    return QString();
}

// Does nothing for a field without a control, so callers need not check first.
void frmPerson::setUDFControlText(int fieldNo, const QString& text)
{
    QWidget* control = UDFControl(fieldNo);
    if (auto* combo = qobject_cast<controls::ComboBox*>(control))
        combo->setText(text);
    else if (auto* box = qobject_cast<controls::TextBox*>(control))
        box->setText(text);
}

// Takes out the entry that LoadUDFs added for one record's value. It relies on that entry being
// the last: with three defined items the added one has index 3 and is removed. The flag is cleared
// first, so a second call leaves the defined items alone.
void frmPerson::RestoreDefinedListItems(int fieldNo)
{
    if (!m_AddedListEntry[fieldNo]) return;
    m_AddedListEntry[fieldNo] = false;
    if (auto* combo = qobject_cast<controls::ComboBox*>(UDFControl(fieldNo)))
        if (combo->count() > 0) combo->removeItem(combo->count() - 1);
}

// Shows one user's values on the General tab and in the grids. Tab number 0 fetches the General
// tab's fields, 1 to UDFTabCount those of the grids.
bool frmPerson::LoadUDFs(int32_t HostUserId)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.LoadUDFs"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        adodb::Recordset rs = core::DB().ExecuteProcedure(QStringLiteral("qrv_FetchUDFByUserAndTabNumber"), {HostUserId, 0});
        step(2);
        for (; !rs.EOF_(); rs.MoveNext()) {
            const int n = rs.Fields(QStringLiteral("FieldNo")).toInt();
            QWidget* c = UDFControl(n);
            if (!c) continue;
            const int type = rs.Fields(QStringLiteral("Type")).toInt();
            const QString value = rs.Fields(QStringLiteral("value")).toString();
            // Has to come before the new value is chosen, or entries of earlier records would pile
            // up in the list.
            RestoreDefinedListItems(n);
            if (isPickOnly(c)) {
                auto* list = static_cast<controls::ComboBox*>(c);
                // A stored value the list no longer offers stays on view, as an entry of this record only,
                // so that a save does not silently empty it.
                m_AddedListEntry[n] = mPublic::SelectOrOfferListItem(*list, value);
            } else if (auto* combo = qobject_cast<controls::ComboBox*>(c)) {
                combo->setEditText(value);
            } else if (auto* box = qobject_cast<controls::TextBox*>(c)) {
                // The box gets the display form, while keepUndatedText looks at the stored text,
                // which may differ from it.
                box->setText(mPublic::ShownUdfValue(type, value));
                keepUndatedText(n, type, value);
            }
            CacheGeneralTabUDFs();
            // Outside template mode the permission decides. In a template, an automatic number
            // that already has a value is locked.
            if (!s_.IsTemplateMode)
                c->setEnabled(core::Host().PermissionGranted(10, hostapi::HostPermission::GeneralTabUDFs));
            else if ((type == setup::UDFT_AutoUniqueNumber || type == setup::UDFT_AutoSequentialNumber)
                     && !UDFControlText(n).isEmpty())
                c->setEnabled(false);
        }
        rs.Close();
        step(3);
        // The starting values are cached only after a grid is filled. The first grid that fails
        // ends the load with false and leaves the later ones as they were.
        for (int t = 1; t <= UDFTabCount; ++t) {
            if (!LoadUDFGrid(HostUserId, *grdUDF[t], false)) return false;
            CacheInitialUDFGridValues(static_cast<int16_t>(t), *grdUDF[t]);
        }
        return true;
    });
}

void frmPerson::CacheGeneralTabUDFs()
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.CacheGeneralTabUDFs"));
    frame.run([&](core::Step& step) {
        step(1);
        for (int n = 1; n <= setup::GeneralTabUDFCount; ++n) m_GeneralTabUDFCache[n] = UDFControlText(n);
    });
}

// Remembers the stored text of a date field that holds something other than a date, so it can
// later be told from a new entry. Blank values are not kept.
void frmPerson::keepUndatedText(int fieldNo, int type, const QString& stored)
{
    if (type == setup::UDFT_Date && !stored.trimmed().isEmpty() && !UdfValueCodec::IsStoredDate(stored))
        keptUdfTexts_[fieldNo] = stored;
}

// Outer spaces do not count, so "unknown " matches a kept "unknown". A field with nothing kept
// gives false, even for an empty value.
bool frmPerson::isKeptUdfText(int fieldNo, const QString& value) const
{
    const auto kept = keptUdfTexts_.constFind(fieldNo);
    return kept != keptUdfTexts_.constEnd() && kept->trimmed() == value.trimmed();
}

// Drops each kept text that its field no longer shows. Text in an open cell editor is not seen
// here, since GridUDFValue reads the cell; LeaveAllCellEdits writes it there.
void frmPerson::forgetReplacedKeptTexts()
{
    for (auto kept = keptUdfTexts_.begin(); kept != keptUdfTexts_.end();) {
        const QString shown = kept.key() <= setup::GeneralTabUDFCount ? UDFControlText(kept.key()) : GridUDFValue(kept.key());
        // erase already returns the next position, so the loop head must not advance as well.
        kept = isKeptUdfText(kept.key(), shown) ? std::next(kept) : keptUdfTexts_.erase(kept);
    }
}

// Numbers up to GeneralTabUDFCount are read from the controls and others from the grids. A number
// found in no grid gives an empty string.
QString frmPerson::GetUDFValue(int16_t FieldNo)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.GetUDFValue"));
    return frame.run(QString(), [&](core::Step& step) {
        step(1);
        if (FieldNo >= 1 && FieldNo <= setup::GeneralTabUDFCount) return UDFControlText(FieldNo);
        step(2);
        return GridUDFValue(FieldNo);
    });
}

// Serves the text boxes and the combos from fieldCombo alike; index is the field number.
void frmPerson::txtPersonField_Change(int index)
{
    RecordChanged(true);
    // In group edit a field that changes is one to apply.
    SetFieldCheckBox(index, true);
}
