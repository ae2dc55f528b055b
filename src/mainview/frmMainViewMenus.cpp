// The main window's menu bar: File, View, Tools and Help, the rights that enable their items, the
// device-configuration plug-in and the people list's user-defined field columns.
#include "mainview/frmMainView.h"

#include "core/AppState.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/Permissions.h"
#include "core/Reports.h"
#include "folders/PersonSearchNodes.h"
#include "folders/mPersonFolderSupport.h"
#include "hostapi/DeviceConfig.h"
#include "hostapi/OutsideObjects.h"
#include "lifecycle/frmBatchEnroll.h"
#include "mainview/CredentialList.h"
#include "credentialops/frmFindCard.h"
#include "mainview/MainMenus.h"
#include "mainview/PeopleList.h"
#include "platform/controls/quickfind/PelmarkQuickFind.h"
#include "platform/ui/Ui.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace mainview {

// Read when the item's enabled state is set and again when it is clicked, so returning false here
// switches the command off in both places.
bool FindCredentialWindowAvailable() { return true; }
void OpenFindCredentialWindow(frmMainView& parent, int32_t operatorUserId)
{
    credentialops::frmFindCard::ShowFind(&parent, operatorUserId);
}

} // namespace mainview

namespace {

// Names the item by its position and appends it to the list. A "-" caption becomes a separator
// that still takes a place, so list positions stay equal to the indexes that handlers and
// constants use: in the Tools menu the separator is item 2 and "&Report Manager..." item 3.
QAction* addItem(QMenu* menu, QList<QAction*>& items, const QString& name, int index, const char* caption)
{
    QAction* item = QString::fromLatin1(caption) == QLatin1String("-") ? menu->addSeparator()
                                                                        : menu->addAction(QString::fromLatin1(caption));
    item->setObjectName(name + QString::number(index));
    items.append(item);
    return item;
}

} // namespace

// Builds the four menus and fills the item lists that the permission and click methods index, so
// it has to run before them. A second run would append to the lists again, and the existing
// indexes would keep pointing at the first set.
void frmMainView::buildMenus()
{
    QMenuBar* bar = menuBar();
    mnuFile = bar->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    const char* fileItems[] = {"&Batch Enroll Credentials...", "&Close"};
    for (int i = 0; i < 2; ++i) {
        QAction* item = addItem(mnuFile, mnuFileChild, QStringLiteral("mnuFileChild"), i, fileItems[i]);
        connect(item, &QAction::triggered, this, [this, i] { mnuFileChild_Click(i); });
    }

    mnuView = bar->addMenu(QStringLiteral("&View"));
    mnuView->setObjectName(QStringLiteral("mnuView"));
    const char* viewItems[] = {"Show &Last Access for Credentials", "Show  &UDF Field Summary", "Show Last Door Name"};
    for (int i = 0; i < 3; ++i) {
        QAction* item = addItem(mnuView, mnuViewChild, QStringLiteral("mnuViewChild"), i, viewItems[i]);
        item->setCheckable(true);
        // The click has reversed the check mark when the handler runs.
        connect(item, &QAction::triggered, this, [this, i] { mnuViewChild_Click(i); });
    }

    mnuTools = bar->addMenu(QStringLiteral("&Tools"));
    mnuTools->setObjectName(QStringLiteral("mnuTools"));
    // The captions stand in the order of the ToolItem constants. Inserting or moving one here
    // means changing the constants as well, or clicks and rights land on the wrong item.
    const char* toolItems[mainview::ToolItem::Count] = {
        "Find &Person in All Groups...", "Find &Credential...", "-", "&Report Manager...", "&Badge Designer...", "-",
        "Person &Filters...", "-", "User &Defined Fields...", "-", "&Device Configuration...", "-", "&Preferences..."};
    for (int i = 0; i < mainview::ToolItem::Count; ++i) {
        QAction* item = addItem(mnuTools, mnuToolchild, QStringLiteral("mnuToolchild"), i, toolItems[i]);
        connect(item, &QAction::triggered, this, [this, i] { mnuToolchild_Click(i); });
    }

    mnuHelp = bar->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    QAction* topics = addItem(mnuHelp, mnuHelpChild, QStringLiteral("mnuHelpChild"), 0, "Help &Topics");
    connect(topics, &QAction::triggered, this, [this] { mnuHelpChild_Click(); });
}

void frmMainView::ApplyToolMenuPermissions()
{
    namespace item = mainview::ToolItem;
    core::ErrorFrame frame(QStringLiteral("frmMainView.ApplyToolMenuPermissions"));
    frame.run([&](core::Step& step) {
        step(1);
        // Both start disabled and are enabled further down from the host's answer, so an error
        // before that leaves them unavailable.
        mnuToolchild[item::UserDefinedFields]->setEnabled(false);
        mnuToolchild[item::DeviceConfiguration]->setEnabled(false);
        step(2);
        const bool plugin = IsDeviceConfigPluginInstalled();
        mnuToolchild[item::DeviceConfiguration]->setVisible(plugin);
        // The item just before is the separator that belongs to the plug-in's entry (9 before 10
        // in the captions). It goes with the entry; otherwise two separators would stand side by
        // side.
        mnuToolchild[item::DeviceConfiguration - 1]->setVisible(plugin);
        step(3);
        hostapi::NTConnection& host = core::Host();
        mnuToolchild[item::ReportManager]->setEnabled(host.PermissionGranted(10, hostapi::HostPermission::ReportManager));
        mnuToolchild[item::BadgeDesigner]->setEnabled(host.PermissionGranted(10, hostapi::HostPermission::BadgeDesigner));
        mnuToolchild[item::UserDefinedFields]->setEnabled(host.PermissionGranted(10, hostapi::HostPermission::UserDefinedFields));
        mnuToolchild[item::DeviceConfiguration]->setEnabled(host.PermissionGranted(10, hostapi::HostPermission::DeviceConfiguration));
        // The credential search window is offered once it is part of the component.
        mnuToolchild[item::FindCredential]->setEnabled(
            mPublic::MyPermissionGranted(hostapi::HostComponentType::EnrollmentFeatures, QStringLiteral("FindCardCredentials"))
            && mainview::FindCredentialWindowAvailable());
        mnuToolchild[item::Preferences]->setEnabled(host.PermissionGranted(10, hostapi::HostPermission::Preferences));
    });
}

void frmMainView::ApplyFileMenuPermissions()
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.ApplyFileMenuPermissions"));
    frame.run([&](core::Step& step) {
        step(1);
        mnuFileChild[mainview::FileItem::BatchEnroll]->setEnabled(
            core::Host().PermissionGranted(10, frmBatchEnroll::kBatchEnrollPermission));
    });
}

// Finds out by creating the plug-in object and dropping it again on return, so each call costs a
// real creation.
bool frmMainView::IsDeviceConfigPluginInstalled()
{
    try {
        auto plugin = hostapi::CreateObject<hostapi::DeviceConfig>();
        return plugin != nullptr;
    } catch (...) {
        // Any failure counts as not installed here, whereas mnuToolDeviceConfiguration_Click gives
        // that answer for a ComError only.
        return false;
    }
}

void frmMainView::mnuFileChild_Click(int Index)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.mnuFileChild_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        if (Index == mainview::FileItem::BatchEnroll) {
            frmBatchEnroll::mnuBatchEnroll_Click(this);
        } else if (Index == mainview::FileItem::Close) {
            // The close check and the unload run as for the close box.
            close();
        }
    });
}

void frmMainView::mnuViewChild_Click(int Index)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.mnuViewChild_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        QAction* udf = mnuViewChild[mainview::ViewItem::UDFSummary];
        if (Index == mainview::ViewItem::UDFSummary && udf->isChecked()) {
            // Switching the summary on refills the list, which hides the editor: its changes are asked
            // about first, and Cancel leaves the switch as it was.
            if (SavePersonDataIfRequired() == ui::vbCancel) {
                // setChecked does not emit triggered, so taking the mark back does not run this
                // handler again. The return comes before the flags are copied, so nothing is
                // stored.
                udf->setChecked(false);
                return;
            }
        }
        step(2);
        // All three flags are copied from their marks whichever item was clicked. They have to be
        // current before the settings are saved and the people list is refilled.
        core::ShowLastAccess = mnuViewChild[mainview::ViewItem::LastAccess]->isChecked();
        core::ShowUDFSummary = udf->isChecked();
        core::ShowLastDoorName = mnuViewChild[mainview::ViewItem::LastDoorName]->isChecked();
        mPublic::SetLastAccessColumnWidths(*lvwCredentials, 0);
        step(3);
        SavePersistedSettings();
        step(4);
        if (Index == mainview::ViewItem::UDFSummary) UpdateUDFSummaryHeader();
    });
}

// Relies on core::ShowUDFSummary being set already. Switching on reloads the list and widens the
// columns; switching off only narrows them, so the rows loaded before stay as they are.
void frmMainView::UpdateUDFSummaryHeader()
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.UpdateUDFSummaryHeader"));
    frame.run([&](core::Step& step) {
        step(1);
        // The rows carry their field values only when they were read with the summary on.
        if (core::ShowUDFSummary) LoadPeoplePaneV3(QString());
        step(2);
        auto& columns = lvwPeople->ColumnHeaders();
        // The field columns start at 5. With PeopleListUDFColumns at 3 they would be 5 to 7, and a
        // list with only 6 columns stops at 6, so no missing column is asked for.
        const int last = qMin(columns.Count(), 4 + mPublic::PeopleListUDFColumns);
        // Width 0 hides a column without removing it, which keeps the numbers of the other columns
        // unchanged.
        for (int index = 5; index <= last; ++index) columns.Item(index).setWidth(core::ShowUDFSummary ? 2000 : 0);
    });
}

void frmMainView::mnuToolchild_Click(int Index)
{
    namespace item = mainview::ToolItem;
    // These three are handed over before the frame below is opened. The others share the switch,
    // whose default ignores indexes without a command, such as separators.
    if (Index == item::Preferences) return mnuToolPreferences_Click();
    if (Index == item::UserDefinedFields) return mnuToolUserDefinedFields_Click();
    if (Index == item::DeviceConfiguration) return mnuToolDeviceConfiguration_Click();
    core::ErrorFrame frame(QStringLiteral("frmMainView.mnuToolchild_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        switch (Index) {
        case item::FindPerson:
        case item::PersonFilters: {
            // Only Cancel stops the search. This comes before the hiding, while the editor still
            // holds the changes the question is about.
            if (SavePersonDataIfRequired() == ui::vbCancel) return;
            step(2);
            HideShownPerson();
            step(3);
            const controls::Node root = tvwPersonFolders->Nodes().Item(mPersonFolderSupport::PersonNodeKey::Root);
            if (Index == item::FindPerson)
                mPersonFolderSupport::SearchNode(root);
            else
                mPersonFolderSupport::SavedSearchNode(root);
            break;
        }
        case item::FindCredential:
            if (mainview::FindCredentialWindowAvailable())
                mainview::OpenFindCredentialWindow(*this, core::Host().UserID());
            break;
        case item::ReportManager:
            // Without a parent the click does nothing: this window asks its parent to launch the
            // report manager and does not open it itself.
            if (m_Parent) m_Parent->Callback(QStringLiteral("Tessivar"), 0, hostapi::CallbackOperation::LaunchReportMgr, QString());
            break;
        case item::BadgeDesigner:
            if (m_Parent) m_Parent->Callback(QStringLiteral("TESSIVAR"), 0, hostapi::CallbackOperation::LaunchBadgeDesigner, QString());
            break;
        default:
            break;
        }
    });
}

// Creates the plug-in, stops the scanner form from showing by itself, then opens the
// configuration. Errors carry the frame name of mnuToolchild_Click, which passes the command on
// before opening its own frame.
void frmMainView::mnuToolDeviceConfiguration_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.mnuToolchild_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        std::shared_ptr<hostapi::DeviceConfig> plugin;
        try {
            plugin = hostapi::CreateObject<hostapi::DeviceConfig>();
        } catch (const platform::ComError&) {
            // Only a ComError means not installed; another exception goes on to the frame. Nothing
            // has been switched yet, so returning needs no clean-up.
            ui::MsgBox(QStringLiteral("Device Configuration plug-in not installed"), ui::vbInformation, ui::applicationTitle());
            return;
        }
        step(2);
        // Switched off only once the plug-in exists. After a successful start it stays off when
        // this method ends, until the answer switches it on again.
        frmPerson::instance().AutoShowScannerForm(false);
        step(3);
        try {
            plugin->ShowConfiguration(*this, core::g_NTConnection, core::g_DBConnection);
        } catch (...) {
            // The plug-in is there and failed: that is what the operator learns, and the scanner may
            // show its form by itself again, as no answer will come to switch it back on.
            plugin.reset();
            frmPerson::instance().AutoShowScannerForm(true);
            // Passed on so that the frame handles the error and step 4 does not run as if the
            // configuration had opened.
            throw;
        }
        step(4);
        plugin.reset();
    });
}

void frmMainView::mnuHelpChild_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.mnuHelpChild_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        core::Host().ShowHelp(43);
    });
}
