/*
 * Runs the popup menu of a credential list: it sets marks and enabled entries from the selected
 * rows, shows the menu and carries out the chosen command on those rows. DisplayMenu makes a form
 * for one opening, and run loads it, stores the list, person, parent and column offset, applies
 * the permissions and opens the menu. The click handlers work from those stored values and from
 * the marks run has set, so they depend on run having come first. Rows whose credential was
 * deleted or unassigned are taken out after the walk, not during it.
 */
#include "credentialops/frmCredentialPopupMenu.h"

#include "core/Customization.h"
#include "core/ErrorFrame.h"
#include "core/FormUtils.h"
#include "core/HostAccess.h"
#include "core/Locks.h"
#include "core/Reports.h"
#include "credentialops/ControllerOps.h"
#include "credentialops/frmAssignPersonToCredential.h"
#include "lifecycle/BadgeTemplates.h"
#include "mainview/CredentialList.h"
#include "mainview/PeopleList.h"
#include "platform/controls/ListView.h"
#include "platform/ui/Ui.h"
#include "typelib/Credential.h"

#include <QPainter>
#include <QPixmap>
#include <QVector>

namespace {

constexpr int16_t kCredentialComponent = 17;
constexpr int32_t kPermissionCategory = 10;
// The state is kept on the action itself as a dynamic property, so MenuIconHelper holds no list of
// entries.
const char* const kStateProperty = "MenuCheckState";

// Cell k of a row: cell 0 is the row's own text, the others its sub-items.
QString cellOf(const controls::ListItem& row, int index) { return index == 0 ? row.Text() : row.SubItems(index); }
void setCellOf(controls::ListItem& row, int index, const QString& text)
{
    // A command can refill the list while the walk still holds its rows; writing to a row that is
    // gone is skipped.
    if (!row.isValid()) return;
    if (index == 0) row.setText(text);
    else row.setSubItems(index, text);
}

// A Tag that is not a number gives 0, which selectedCredentialRows treats as a row without a
// credential.
int32_t tagOf(const controls::ListItem& row)
{
    bool ok = false;
    const int32_t tag = row.Tag().toInt(&ok);
    return ok ? tag : 0;
}

// The selected rows with a credential (Tag above 0), in list order, taken before any command runs so
// that a refill by a callback leaves the walk intact.
QList<controls::ListItem> selectedCredentialRows(controls::ListView& list)
{
    QList<controls::ListItem> rows;
    for (const controls::ListItem& row : list.SelectedItems())
        if (tagOf(row) > 0) rows.append(row);
    return rows;
}

// Empty and "-" mean off and other text means on, which fits the "Y" and "-" that the click
// handler writes back.
bool flagSet(const QString& text) { return !text.isEmpty() && text != QStringLiteral("-"); }

} // namespace

// ---- MenuIconHelper ----

MenuIconHelper::MenuIconHelper() = default;

// Draws the box and, unless unchecked, a tick over it. Grey is the third state, for a selection
// whose rows differ, which a plain checkable action cannot show.
QIcon MenuIconHelper::picture(MenuCheckState state)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor frame = state == MCS_GreyChecked ? QColor(150, 150, 150) : QColor(60, 60, 60);
    painter.setPen(QPen(frame, 1));
    painter.setBrush(Qt::white);
    painter.drawRect(2, 2, 11, 11);
    if (state != MCS_Unchecked) {
        painter.setPen(QPen(state == MCS_GreyChecked ? QColor(150, 150, 150) : QColor(0, 0, 0), 2));
        painter.drawLine(4, 8, 7, 11);
        painter.drawLine(7, 11, 12, 4);
    }
    // Painting has to end before the pixmap is handed to the icon.
    painter.end();
    return QIcon(pixmap);
}

void MenuIconHelper::SetItemState(QAction* item, MenuCheckState state)
{
    if (!item) return;
    item->setProperty(kStateProperty, int(state));
    item->setIcon(picture(state));
    // Some styles and platforms leave icons out of menus; without this the state could be
    // invisible.
    item->setIconVisibleInMenu(true);
}

// A null action, an action without the property and an unknown number come out as unchecked,
// because a missing property reads as 0.
MenuCheckState MenuIconHelper::GetItemState(const QAction* item) const
{
    const int state = item ? item->property(kStateProperty).toInt() : 0;
    return state == MCS_Checked || state == MCS_GreyChecked ? MenuCheckState(state) : MCS_Unchecked;
}

// ---- the form ----

frmCredentialPopupMenu::frmCredentialPopupMenu()
{
    setObjectName(QStringLiteral("frmCredentialPopupMenu"));
    mnuCredentialPopup.setObjectName(QStringLiteral("mnuCredentialPopup"));
    // The position in this array is the command number passed to mnuCredentialPopupChild_Click and
    // the index into child_, so the order must agree with the CMC_ constants. A "-" becomes a
    // separator and still takes a number. The empty caption at 12 is filled in by run, since its
    // wording depends on the person.
    static const char* const captions[16] = {"&Badge", "-", "&Tag", "&Alert", "&Disable", "-", "&Forgive Passback",
                                             "&Override Code Tamper", "Reset &Limit Count", "-", "Force Do&wnload", "-",
                                             "", "De&lete", "-", "Propertie&s..."};
    for (int i = 0; i < 16; ++i) {
        const QString caption = QString::fromUtf8(captions[i]);
        QAction* action = nullptr;
        if (i == CMC_Badge) {
            badgeMenu_ = mnuCredentialPopup.addMenu(caption);
            badgeMenu_->setObjectName(QStringLiteral("mnuCredentialPopupBadge"));
            action = badgeMenu_->menuAction();
        } else if (caption == QStringLiteral("-")) {
            action = mnuCredentialPopup.addSeparator();
        } else {
            action = mnuCredentialPopup.addAction(caption);
            // Copied for the lambda, which runs long after the loop has ended.
            const int16_t index = int16_t(i);
            connect(action, &QAction::triggered, this, [this, index] { mnuCredentialPopupChild_Click(index); });
        }
        action->setObjectName(QStringLiteral("mnuCredentialPopupChild%1").arg(i));
        child_[size_t(i)] = action;
    }
    // Same order as the BMC_ constants and as the two text tables in
    // mnuCredentialPopupBadgeChild_Click; the three change together.
    static const char* const badgeCaptions[3] = {"P&review...", "&Print", "&Edit..."};
    for (int i = 0; i < 3; ++i) {
        QAction* action = badgeMenu_->addAction(QString::fromUtf8(badgeCaptions[i]));
        action->setObjectName(QStringLiteral("mnuCredentialPopupBadgeChild%1").arg(i));
        const int16_t index = int16_t(i);
        connect(action, &QAction::triggered, this, [this, index] { mnuCredentialPopupBadgeChild_Click(index); });
        badgeChild_[size_t(i)] = action;
    }
}

frmCredentialPopupMenu::~frmCredentialPopupMenu() = default;

void frmCredentialPopupMenu::Form_Load()
{
    core::ErrorFrame frame(QStringLiteral("frmCredentialPopupMenu.Form_Load"));
    frame.run([&](core::Step& step) {
        step(1);
        // Gives the three marked entries a state from the start; run replaces it once the
        // selection has been counted.
        InitMenuIcons();
        step(2);
        customization_ = std::make_unique<core::ScreenCustomization>(this, QStringLiteral("frmCredentialPopupMenu"),
                                                                     core::CustomizationFormId::frmCredentialPopupMenu);
        customization_->LoadCustomResources(core::CustomizationFormId::frmCredentialPopupMenu);
    });
}

void frmCredentialPopupMenu::InitMenuIcons()
{
    if (!icons_) icons_ = std::make_unique<MenuIconHelper>();
    for (int16_t k : {CMC_Tag, CMC_Alert, CMC_Disable}) icons_->SetItemState(child_[size_t(k)], MCS_Unchecked);
}

void frmCredentialPopupMenu::DisplayMenu(CredentialEditorParent* Parent, int32_t PersonId, const QString& PersonName,
                                         controls::ListView& CredentialList, int16_t SubItemOffset, bool MultipleSelection)
{
    // Loaded for each opening, unloaded when the menu has closed.
    frmCredentialPopupMenu form;
    form.run(Parent, PersonId, PersonName, CredentialList, SubItemOffset, MultipleSelection);
}

// The offset says where the credential columns begin, as lists may have other columns before them.
// Counted from it, cell 0 is the text compared for the restriction, 1 the credential id, 4 the
// status, 9 the tag flag and 10 the alert flag. With an offset of 3 the id is in cell 4 and the
// tag flag in cell 12.
void frmCredentialPopupMenu::run(CredentialEditorParent* parent, int32_t personId, const QString& personName,
                                 controls::ListView& list, int16_t offset, bool multipleSelection)
{
    core::ErrorFrame frame(QStringLiteral("frmCredentialPopupMenu.DisplayMenu"));
    const bool ready = frame.run([&](core::Step& step) {
        step(1);
        // Comes before the entries are adjusted, because the load resets the marks and brings in
        // the custom resources.
        Form_Load();
        parent_ = parent;
        personId_ = personId;
        personName_ = personName;
        list_ = &list;
        offset_ = offset;
        step(2);
        const int16_t n = mPublic::GetSelectCount(list, true);
        step(3);
        // The one entry serves both directions: the text is 258 for the list of unassigned
        // credentials and 260 for a person's list. The click handler makes the same comparison to
        // choose what to do.
        child_[CMC_AssignUnassign]->setText(mPublic::GetResourceString(personId == mPublic::UnassignedOwnerId ? 258 : 260));
        step(4);
        const QString disabledText = mPublic::GetResourceString(534);
        const QString restrictedIdf = mPublic::GetResourceString(486);
        int32_t tags = 0, alerts = 0, disabled = 0, total = 0;
        bool restricted = false;
        auto count = [&](const controls::ListItem& row) {
            if (flagSet(cellOf(row, offset + 9))) ++tags;
            if (flagSet(cellOf(row, offset + 10))) ++alerts;
            if (cellOf(row, offset + 4) == disabledText) ++disabled;
            // One restricted row restricts the whole selection.
            if (cellOf(row, offset) == restrictedIdf) restricted = true;
        };
        // Below two selected rows the list's current row is read directly, without the Tag test,
        // and the total is n.
        if (n < 2) {
            const controls::ListItem row = list.SelectedItem();
            if (row) count(row);
            total = n;
        } else {
            // The total counts the rows examined here and not n. If three rows are selected, one
            // has no credential and the other two are tagged, the tag state is worked out from 2
            // of 2.
            for (const controls::ListItem& row : selectedCredentialRows(list)) {
                count(row);
                ++total;
            }
        }
        step(5);
        icons_->SetItemState(child_[CMC_Tag], MenuCheckState(mPublic::GetSelectionTriState(tags, total)));
        icons_->SetItemState(child_[CMC_Alert], MenuCheckState(mPublic::GetSelectionTriState(alerts, total)));
        icons_->SetItemState(child_[CMC_Disable], MenuCheckState(mPublic::GetSelectionTriState(disabled, total)));
        step(6);
        ApplyCredentialMenuPermissions(restricted);
        step(7);
        // Has to follow ApplyCredentialMenuPermissions, which sets this entry from the permission
        // alone and would enable it again for several rows.
        if (n != 1) badgeChild_[BMC_Edit]->setEnabled(false);
        step(8);
        // The separator goes with the entry, so that the menu does not end in an empty line.
        child_[CMC_PropertiesSeparator]->setVisible(n == 1);
        child_[CMC_Properties]->setVisible(n == 1);
        step(9);
        // For a person id of 1 or more the entry is shown in either mode; below 1 it is shown only
        // when multipleSelection is false.
        child_[CMC_AssignUnassign]->setVisible(personId >= 1 || !multipleSelection);
    });
    // After an error the marks or permissions may be only partly set, so the menu is not opened.
    if (!ready) return;
    // The chosen command runs inside the call, before it returns.
    ui::PopupMenu(&mnuCredentialPopup);
}

// Sets each entry anew from the operator's rights. A restricted selection blocks the options and
// the passback, tamper, count and download commands, while assigning, deleting, properties and the
// badge entries depend on the permission alone.
void frmCredentialPopupMenu::ApplyCredentialMenuPermissions(bool Restricted)
{
    core::ErrorFrame frame(QStringLiteral("frmCredentialPopupMenu.ApplyCredentialMenuPermissions"));
    frame.run([&](core::Step& step) {
        step(1);
        auto& host = core::Host();
        hostapi::Security& security = host.security();
        // Must come before the Can and SubPermissions questions, which are asked about this
        // component.
        security.setComponentType(kCredentialComponent);
        // The options need both the right to save and the view right on the sub-permission.
        const bool options = security.CanSave() && security.SubPermissions(QStringLiteral("&Options")).CanView;
        const bool canDelete = security.CanDelete();
        const bool canView = security.CanView();
        auto granted = [&](int32_t n) { return host.PermissionGranted(kPermissionCategory, n); };
        step(2);
        for (int16_t k : {CMC_Tag, CMC_Alert, CMC_Disable}) child_[size_t(k)]->setEnabled(options && !Restricted);
        child_[CMC_ForgivePassback]->setEnabled(granted(28) && !Restricted);
        child_[CMC_OverrideCodeTamper]->setEnabled(granted(29) && !Restricted);
        child_[CMC_ResetLimitCount]->setEnabled(granted(30) && !Restricted);
        child_[CMC_ForceDownload]->setEnabled(granted(31) && !Restricted);
        child_[CMC_AssignUnassign]->setEnabled(granted(32));
        child_[CMC_Delete]->setEnabled(canDelete);
        child_[CMC_Properties]->setEnabled(canView);
        step(3);
        badgeChild_[BMC_Preview]->setEnabled(granted(33));
        badgeChild_[BMC_Print]->setEnabled(granted(11));
        badgeChild_[BMC_Edit]->setEnabled(granted(77));
    });
}

// Carries out one command on the selected rows in list order. Deleting asks once for the whole
// selection, before anything is touched, and an answer other than Yes leaves without a change.
void frmCredentialPopupMenu::mnuCredentialPopupChild_Click(int16_t Index)
{
    ui::MousePointerGuard pointer;
    if (Index == CMC_Delete &&
        ui::MsgBox(mPublic::GetResourceString(1921), ui::vbYesNo | ui::vbQuestion, core::ProductBoxTitle) != ui::vbYes)
        return;
    controls::ListView& list = *list_;
    // Both collections are declared outside the frame so that they can still be read after an
    // error has ended the walk.
    QVector<int32_t> toAssign;
    mPublic::IdCollection takenOut;
    core::ErrorFrame frame(QStringLiteral("frmCredentialPopupMenu.mnuCredentialPopupChild_Click"));
    const bool completed = frame.run([&](core::Step& step) {
        step(1);
        const int k = offset_;
        for (controls::ListItem row : selectedCredentialRows(list)) {
            step(2);
            const int32_t credentialId = cellOf(row, k + 1).toInt();
            // The new value comes from the menu's mark and not from the row, so a mixed selection
            // ends up uniform: an unchecked mark sets the option on the rows, a checked or grey
            // one clears it. The mark does not change during the walk. The cell is rewritten only
            // if the option was stored.
            auto flag = [&](const QString& option, int cellIndex) {
                const bool set = icons_->GetItemState(child_[size_t(Index)]) == MCS_Unchecked;
                if (mPublic::SetCredentialOption(credentialId, option, set))
                    setCellOf(row, cellIndex, set ? QStringLiteral("Y") : QStringLiteral("-"));
            };
            switch (Index) {
            case CMC_Tag: flag(QStringLiteral("TAG"), k + 9); break;
            case CMC_Alert: flag(QStringLiteral("ALERT"), k + 10); break;
            case CMC_Disable: {
                const bool set = icons_->GetItemState(child_[CMC_Disable]) == MCS_Unchecked;
                if (mPublic::SetCredentialOption(credentialId, QStringLiteral("DISABLEBYHOST"), set))
                    setCellOf(row, k + 4, mPublic::GetResourceString(set ? 534 : 535));
                break;
            }
            case CMC_ForgivePassback: mPublic::ForgivePassbackForCredential(credentialId); break;
            case CMC_OverrideCodeTamper: mPublic::ForgiveDisableByCodeTamperForCredential(credentialId); break;
            case CMC_ResetLimitCount: mPublic::ResetCredentialCount(credentialId); break;
            // An expired credential is downloaded unless its expiration function is 1, which gives
            // message 176 instead. One that has not expired is downloaded if it is activated, else
            // message 1783 appears. This is decided for each credential, so a large selection can
            // bring several messages.
            case CMC_ForceDownload: {
                int16_t expirationFunction = 0;
                if (mPublic::IsCredentialExpired(credentialId, expirationFunction)) {
                    if (expirationFunction == 1)
                        ui::MsgBox(mPublic::GetResourceString(176), ui::vbInformation, ui::applicationTitle());
                    else
                        mPublic::DownloadCredentialToAllControllers(credentialId);
                } else if (mPublic::IsCredentialActivated(credentialId)) {
                    mPublic::DownloadCredentialToAllControllers(credentialId);
                } else {
                    ui::MsgBox(mPublic::GetResourceString(1783), ui::vbInformation, ui::applicationTitle());
                }
                break;
            }
            case CMC_AssignUnassign:
                // Credentials without an owner are just collected, each id once, so that one
                // person picker serves the whole selection. Credentials of a person are unassigned
                // at once, one by one.
                if (personId_ == mPublic::UnassignedOwnerId) {
                    if (!toAssign.contains(credentialId)) toAssign.append(credentialId);
                } else if (UnassignCredential(credentialId)) {
                    takenOut.insert(QString::number(credentialId), credentialId);
                }
                break;
            case CMC_Delete: {
                typelib::Credential credential;
                credential.InitializeObject2(parent_);
                // A credential that was not deleted is not collected, so its row stays in the
                // list.
                if (credential.DeleteCredential(credentialId)) takenOut.insert(QString::number(credentialId), credentialId);
                break;
            }
            case CMC_Properties: {
                typelib::Credential credential;
                credential.InitializeObject2(parent_);
                // The menu may have been opened without a parent, or with one that has no window;
                // there is then no form to mark as active.
                if (parent_ && parent_->hwnd()) mPublic::SetFormActiveState(*parent_->hwnd(), QStringLiteral("ACTIVE"));
                credential.EditCredential(personId_, credentialId,
                                          QStringLiteral("Credential-") + personName_ + QStringLiteral(" Properties"));
                break;
            }
            default: break;
            }
        }
        step(3);
        // Opened after the walk, with the complete set of ids. The picker is modeless, so this
        // returns before a person has been chosen.
        if (Index == CMC_AssignUnassign && !toAssign.isEmpty())
            frmAssignPersonToCredential::AssignCredentialsToPerson(toAssign, list, QString(), QString());
    });
    // Rows already deleted or unassigned leave the list even when an error ended the walk.
    if (Index != CMC_AssignUnassign || !completed || toAssign.isEmpty()) {
        // Left out when the picker was opened without an error: nothing has changed yet, and the
        // picker removes the rows and updates the status bar itself on OK.
        mPublic::RemoveListItemsInCollection(takenOut, list);
        mPublic::UpdateStatusBar();
    }
}

// True only when the credential is stored as unassigned afterwards. A refused lock and an error
// both give false, and the caller then leaves the row in the list.
bool frmCredentialPopupMenu::UnassignCredential(int32_t CredentialId)
{
    core::ErrorFrame frame(QStringLiteral("frmCredentialPopupMenu.UnassignCredential"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        if (!mPublic::LockCredential(CredentialId, false)) return false;
        // Set up after the lock was obtained, so it releases only a lock taken here, and does so
        // on an error too.
        core::OnExit unlock([&] { mPublic::UnlockCredential(CredentialId); });
        step(2);
        typelib::Credential credential;
        credential.InitializeObject2(parent_);
        credential.UnassignCredential(CredentialId);
        step(3);
        // The class reports its own failures and answers nothing: the stored owner says what happened.
        auto rs = core::DB().Execute(QStringLiteral("select HostUserId from UserCredentials where CredentialId = ?"),
                                     {CredentialId});
        // A credential that no longer has a row counts as not unassigned.
        const bool unassigned = !rs.EOF_() && rs.Fields(0).toInt() == mPublic::UnassignedOwnerId;
        rs.Close();
        return unassigned;
    });
}

void frmCredentialPopupMenu::mnuCredentialPopupBadgeChild_Click(int16_t Index)
{
    core::ErrorFrame frame(QStringLiteral("frmCredentialPopupMenu.mnuCredentialPopupBadgeChild_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        // Indexed by the command: 0 is Preview with text 3110, 1 is Print with 3109 and 2 is Edit
        // with 3111.
        static const int32_t actionText[3] = {3110, 3109, 3111};
        static const char* const word[3] = {"Preview", "Print", "Edit"};
        QVector<int32_t> toPrint;
        int32_t lastTemplate = 0;
        for (const controls::ListItem& row : selectedCredentialRows(*list_)) {
            const int32_t credentialId = cellOf(row, offset_ + 1).toInt();
            // Starts at 0, so a lookup that fills in nothing counts as having no template.
            int32_t templateId = 0;
            mPublic::LookupBadgeTemplateId(credentialId, templateId);
            if (templateId < 1) {
                ui::MsgBox(mPublic::GetResourceString(188, mPublic::GetResourceString(actionText[Index]),
                                                      QString::number(credentialId)),
                           ui::vbInformation, mPublic::GetResourceString(189, QString::fromUtf8(word[Index])));
                // The other credentials go on. With three selected and one lacking a template, the
                // operator gets one message and two badges are printed.
                continue;
            }
            toPrint.append(credentialId);
            lastTemplate = templateId;
        }
        step(2);
        if (toPrint.isEmpty()) return;
        step(3);
        // Editing concerns a template and not a credential, so one id is enough; run enables this
        // entry only for a single selected row, which makes the last template the one of that row.
        // The parent does the opening, and without a parent nothing happens.
        if (Index == BMC_Edit) {
            if (parent_) parent_->Callback(QStringLiteral("EditBadgeTemplate"), lastTemplate, QString(), QString());
            return;
        }
        step(4);
        QWidget* owner = parent_ ? parent_->hwnd() : nullptr;
        bool preview = Index == BMC_Preview;
        // Preview and printing share this call, made once with the collected ids; the flag tells
        // them apart.
        mPublic::PrintBadgeTemplateV25(owner, toPrint, preview);
    });
}
