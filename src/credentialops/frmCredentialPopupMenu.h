#pragma once
// The right-click menu of every credential list: badge preview, print and template edit; the tag,
// alert and disable flags; the controller commands; assign or unassign; delete; properties. It acts on
// every selected row whose Tag (the CredentialId) is above 0 and updates the caller's cells in place.
#include "credential/CredentialEditorParent.h"

#include <QIcon>
#include <QMenu>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

namespace controls { class ListView; }
namespace core { class ScreenCustomization; }

// Items of the menu, by index.
enum CredentialMenuCommand : int16_t {
    CMC_Badge = 0, CMC_Tag = 2, CMC_Alert = 3, CMC_Disable = 4, CMC_ForgivePassback = 6, CMC_OverrideCodeTamper = 7,
    CMC_ResetLimitCount = 8, CMC_ForceDownload = 10, CMC_AssignUnassign = 12, CMC_Delete = 13, CMC_PropertiesSeparator = 14,
    CMC_Properties = 15,
};
enum BadgeMenuCommand : int16_t { BMC_Preview = 0, BMC_Print = 1, BMC_Edit = 2 };
// The picture of Tag, Alert and Disable: none, all or some of the selected credentials have the flag.
enum MenuCheckState : int16_t { MCS_Unchecked = 1, MCS_Checked = 2, MCS_GreyChecked = 3 };

// The check pictures of the flag items, kept per action (a caption may change, the action does not).
// Each action carries its state in the property "MenuCheckState" beside its picture.
class MenuIconHelper {
public:
    MenuIconHelper();
    void SetItemState(QAction* item, MenuCheckState state);
    MenuCheckState GetItemState(const QAction* item) const;
    static QIcon picture(MenuCheckState state);
};

class frmCredentialPopupMenu : public QWidget {
public:
    // Pops the menu up over the list and returns once it closed and the chosen command has run.
    // PersonId: the owner of the row under the mouse (-1 unassigned, -2 guest); PersonName the
    // editor caption's name; SubItemOffset 0 or 3; MultipleSelection the caller's judgement.
    static void DisplayMenu(CredentialEditorParent* Parent, int32_t PersonId, const QString& PersonName,
                            controls::ListView& CredentialList, int16_t SubItemOffset, bool MultipleSelection);

    ~frmCredentialPopupMenu() override;

private:
    frmCredentialPopupMenu();
    void Form_Load();
    void InitMenuIcons();
    void ApplyCredentialMenuPermissions(bool Restricted);
    void mnuCredentialPopupChild_Click(int16_t Index);
    void mnuCredentialPopupBadgeChild_Click(int16_t Index);
    bool UnassignCredential(int32_t CredentialId);
    void run(CredentialEditorParent* parent, int32_t personId, const QString& personName, controls::ListView& list,
             int16_t offset, bool multipleSelection);

    CredentialEditorParent* parent_ = nullptr;
    int32_t personId_ = 0;
    QString personName_;
    controls::ListView* list_ = nullptr;
    int16_t offset_ = 0;

    QMenu mnuCredentialPopup;
    QMenu* badgeMenu_ = nullptr;
    std::array<QAction*, 16> child_{};
    std::array<QAction*, 3> badgeChild_{};
    std::unique_ptr<MenuIconHelper> icons_;
    std::unique_ptr<core::ScreenCustomization> customization_;
};
