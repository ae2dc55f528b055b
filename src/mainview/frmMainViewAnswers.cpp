// The answers of the windows the main window opens (its Callback), and the people-list refills they
// lead to.
#include "mainview/frmMainView.h"

#include "core/AppState.h"
#include "core/ErrorFrame.h"
#include "core/FormUtils.h"
#include "core/HostAccess.h"
#include "credential/frmCredential.h"
#include "folders/FolderEditing.h"
#include "folders/PersonSearchNodes.h"
#include "folders/mPersonFolderSupport.h"
#include "lifecycle/frmBatchEnroll.h"
#include "mainview/CredentialList.h"
#include "mainview/PeopleList.h"
#include "platform/ui/Ui.h"

#include <cmath>

void frmMainView::Callback(const QString& Component, int32_t Id, const QString& Operation, const QString&)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.Callback"));
    bool disabledHere = false;
    const bool completed = frame.run([&](core::Step& step) {
        step(1);
        const controls::ListItem row = lvwPeople->SelectedItem();
        const bool credentialAnswer = Component == typelib::Credential::Kind;
        // A group edit may have been started from the tree's menu for every row, none selected: its
        // answer refills the list all the same.
        const bool groupEditAnswer = Component.compare(QLatin1String("GROUPEDIT"), Qt::CaseInsensitive) == 0;
        if (Component == frmBatchEnroll::kCallbackComponent) {
            step(6);
            // A batch has made unassigned credentials: the counts follow, and so does the list of
            // unassigned credentials when it is the one shown.
            mPublic::UpdateStatusBar();
            if (row && row.Tag().toInt() == mPublic::PRT_UnassignedCredentials)
                mPublic::LoadCredentialsForUser(*lvwCredentials, mPublic::PRT_UnassignedCredentials, true, false);
            return;
        }
        // The tree menu's "Add Person from Template" leaves the rows as they were, often none selected:
        // the person is made all the same.
        const bool personTemplateChosen = Component == QLatin1String("PersonTemplateList")
                                          && Operation == hostapi::CallbackOperation::OK;
        // A credential answer ends a request that disabled this window: it is handled also when the
        // selection went meanwhile (a refill by a host event), so that the window is usable again.
        if (!row && !credentialAnswer && !groupEditAnswer && !personTemplateChosen) return;
        step(2);
        const int32_t hostUserId = row ? int32_t(std::lround(row.Tag().toDouble())) : 0;
        if (credentialAnswer) {
            step(3);
            mPublic::SetFormActiveState(*this, QStringLiteral("INACTIVE"));
        } else {
            step(4);
            if (Operation == hostapi::CallbackOperation::Apply && Component == QLatin1String("Person")) {
                const int32_t tag = row.Tag().toInt();
                if (tag == mPublic::PRT_AddPerson || tag == mPublic::PRT_AddPersonFromTemplate) {
                    int32_t newPersonId = Id;
                    AddPersonToList(newPersonId);
                    mPublic::UpdateStatusBar();
                    lvwCredentials->setVisible(true);
                    mPublic::LoadCredentialsForUser(*lvwCredentials, Id, false, false);
                } else {
                    UpdateSelectedPersonFromDB();
                    // A save can rewrite the person's credentials (card data or expiry taken from the
                    // person's fields), so their list is read again, keeping the selected credential.
                    mPublic::LoadCredentialsForUser(*lvwCredentials, Id, true, false);
                }
            } else if (Component == QLatin1String("CredentialTemplateList") && Operation == hostapi::CallbackOperation::OK) {
                // The picker is modeless: by its OK the selection may have moved to a row that owns no
                // credentials, or an editor may be open, whose answer alone may enable this window again.
                const int32_t tag = row.Tag().toInt();
                const bool owner = tag > 0 || tag == mPublic::PRT_UnassignedCredentials || tag == mPublic::PRT_GuestCredentials;
                if (!owner || frmCredential::isLoaded()) return;
                typelib::Credential credential;
                credential.InitializeObject2(this);
                mPublic::SetFormActiveState(*this, QStringLiteral("ACTIVE"));
                disabledHere = true;
                credential.AddCredential(hostUserId, Id,
                                         QStringLiteral("Credential-") + row.Text() + QStringLiteral(", ") + row.SubItems(1)
                                             + QStringLiteral(" Properties"));
            } else if (personTemplateChosen) {
                // The new person replaces the person shown: edits made meanwhile are asked about first,
                // and Cancel makes nobody.
                if (SavePersonDataIfRequired() == ui::vbCancel) return;
                const int32_t newId = mPersonFolderSupport::AddPersonFromPersonTemplate(Id, photoPath_);
                mPublic::UpdateStatusBar();
                // Nothing was made: nobody is loaded.
                if (newId <= 0) return;
                ShowPersonMadeFromTemplate(newId);
            } else if (groupEditAnswer) {
                // The refill replaces the person shown: edits made meanwhile are asked about first.
                if (SavePersonDataIfRequired() == ui::vbCancel) return;
                LoadPeoplePaneV3(QString());
            } else if (Component.compare(QLatin1String("EditBadgeTemplate"), Qt::CaseInsensitive) == 0) {
                if (m_Parent) m_Parent->Callback(QStringLiteral("TESSIVAR"), Id, hostapi::CallbackOperation::LaunchBadgeDesigner, QString());
            } else if (Component.compare(QLatin1String("DeviceConfiguration"), Qt::CaseInsensitive) == 0) {
                frmPerson::instance().AutoShowScannerForm(true);
            }
            return;
        }
        step(5);
        if (Operation == hostapi::CallbackOperation::OK && row) {
            mPublic::LoadCredentialsForUser(*lvwCredentials, hostUserId, true, false);
            mPublic::UpdateStatusBar();
        }
        if (m_Parent) m_Parent->Callback(typelib::Credential::Kind, 0, Operation, QString());
    });
    // No answer comes for a credential request that failed here: the window is not left disabled.
    if (!completed && disabledHere) mPublic::SetFormActiveState(*this, QStringLiteral("INACTIVE"));
}

void frmMainView::ShowPersonMadeFromTemplate(int32_t HostUserId)
{
    // The person's first Apply adds its row as from the special row of a person from a template: that
    // row is made the selected one, so that the row of another person is neither refreshed with the new
    // person's record nor offered to the credential commands meanwhile.
    mPublic::ClearAllSelectedListItems(*lvwPeople);
    m_MultiplePeopleSelected = false;
    const controls::ListItem templateRow = lvwPeople->ListItems().FindByTag(mPublic::PRT_AddPersonFromTemplate);
    if (templateRow) lvwPeople->setSelectedItem(templateRow);
    m_CurrentPersonItem = templateRow;
    HidePersonAndCredentials();
    frmPerson::instance().LoadPerson(HostUserId, true);
}

void frmMainView::LoadPeoplePaneV3(const QString&)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.LoadPeoplePaneV3"));
    frame.run([&](core::Step& step) {
        step(1);
        HidePersonAndCredentials();
        step(2);
        hostapi::PersonQueryPtr query = mPersonFolderSupport::NewPersonQuery();
        step(3);
        // The node listed is listed again, whatever the tree's selection became since.
        controls::Node node = ListedNode();
        if (!node) node = tvwPersonFolders->SelectedItem();
        mPersonFolderSupport::SetQueryFromNode(*query, node);
        if (node) {
            m_CurrentNodeKey = node.Key();
            setWindowTitle(QStringLiteral("Tessivar - ") + node.FullPath());
        }
        step(4);
        bool noSpecialRows = false;
        if (node) {
            const QString key = node.Key();
            noSpecialRows = key == mPersonFolderSupport::PersonNodeKey::Root || key == mPersonFolderSupport::PersonNodeKey::Search;
        }
        step(5);
        mPublic::LoadPeopleListV3(*lvwPeople, *query, noSpecialRows);
    });
}

void frmMainView::AddPersonToList(int32_t& HostUserId)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.AddPersonToList"));
    frame.run([&](core::Step& step) {
        step(1);
        const hostapi::BoundSql sql = mPublic::BuildSetPersonRowQuery(HostUserId);
        if (sql.isEmpty()) return;
        adodb::Recordset rs = core::DB().Execute(sql.Text, sql.Parameters);
        step(2);
        if (!rs.EOF_()) {
            controls::ListItem row = lvwPeople->ListItems().Add(0, {}, rs.Fields(QStringLiteral("LastName")).toString(),
                                                                mPublic::PeopleListImage::Person);
            mPublic::SetPersonRow(lvwPeople->ColumnHeaders(), row, rs);
            // The two rows at the top are the special rows that started the new person.
            auto& items = lvwPeople->ListItems();
            for (int index = 1; index <= qMin(2, items.Count()); ++index) items.Item(index).setSelected(false);
            lvwPeople->setSelectedItem(row);
            // The person shown is this row's from now on.
            m_CurrentPersonItem = row;
        }
        step(4);
        rs.Close();
    });
}

void frmMainView::UpdateSelectedPersonFromDB()
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.UpdateSelectedPersonFromDB"));
    frame.run([&](core::Step& step) {
        step(1);
        controls::ListItem row = lvwPeople->SelectedItem();
        if (!row) return;
        const int32_t hostUserId = row.Tag().toInt();
        step(2);
        const hostapi::BoundSql sql = mPublic::BuildSetPersonRowQuery(hostUserId);
        if (sql.isEmpty()) return;
        adodb::Recordset rs = core::DB().Execute(sql.Text, sql.Parameters);
        step(3);
        if (!rs.EOF_()) mPublic::SetPersonRow(lvwPeople->ColumnHeaders(), row, rs);
        step(4);
        rs.Close();
    });
}
