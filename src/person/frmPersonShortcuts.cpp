// The credential shortcut bar of the General tab: a new credential for the person shown, the
// assignment of an unassigned one, and the badge preview and print of the credential selected in the
// main window's credential list.
#include "person/frmPerson.h"

#include "core/Customization.h"
#include "core/ErrorFrame.h"
#include "core/FormUtils.h"
#include "core/HostAccess.h"
#include "core/Reports.h"
#include "credential/CredentialEditorParent.h"
#include "credential/frmCredential.h"
#include "credentialops/frmFindAndAssignCard.h"
#include "lifecycle/BadgeTemplates.h"
#include "mainview/ListPictures.h"
#include "person/PanelLayout.h"
#include "platform/controls/ListView.h"
#include "platform/controls/ComboBox.h"
#include "platform/ui/Ui.h"
#include "typelib/Credential.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

using person_layout::place;

// PermissionGranted is asked for these numbers together with 10 in ApplyShortcutBarPermissions,
// and each one that is refused switches off one shortcut: 33 the preview, 11 the print, 32 the
// assignment. Adding a credential is not tested there.
constexpr int32_t kPrintRight = 11, kAssignRight = 32, kPreviewRight = 33;
// GetDefaultTemplate answers with this when the database names no default.
constexpr int32_t kDefaultTemplate = 1;

// The credential editor answers the panel through this relay; it notes that an answer came.
class CredentialRelay : public CredentialEditorParent {
public:
    // The relay keeps a plain reference, so the panel has to outlive every holder of the relay.
    explicit CredentialRelay(frmPerson& panel) : panel_(panel) {}
    void Callback(const QString& component, int32_t id, const QString& operation, const QString& data) override
    {
        // Set before the call is passed on, so that the answer counts even if the panel's own
        // handling of it fails.
        answered = true;
        panel_.Callback(component, id, operation, data);
    }
    void SetAppBusy(bool busy) override { panel_.SetAppBusy(busy); }
    QWidget* hwnd() override { return panel_.window(); }
    bool answered = false;

private:
    frmPerson& panel_;
};

// The shortcut pictures: a card with a sign over it.
QPixmap shortcutPicture(int index)
{
    // The signs below are drawn in the pixels of this 24 by 24 picture, so another size would need
    // new coordinates.
    QPixmap picture = mainview::credentialPicture().scaled(24, 24);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 90, 170), 2));
    switch (index) {
    case 0:   // add
        p.drawLine(17, 2, 17, 10);
        p.drawLine(13, 6, 21, 6);
        break;
    case 1:   // give to the person
        p.drawLine(3, 20, 12, 20);
        p.drawLine(9, 17, 12, 20);
        p.drawLine(9, 23, 12, 20);
        break;
    case 2:   // look at
        p.drawEllipse(QRectF(13, 13, 8, 6));
        break;
    default:  // print
        p.drawRect(QRectF(12, 13, 10, 7));
        break;
    }
    return picture;
}

// Clicks on the bar's pictures and labels, outside the caption designer.
class ClickFilter : public QObject {
public:
    ClickFilter(QObject* parent, std::function<void(QObject*)> clicked) : QObject(parent), clicked_(std::move(clicked)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The click counts on release of the left button. The filter also receives mouse events
        // for a disabled label, because Qt runs event filters before the widget discards them; the
        // receiver therefore has to test isEnabled itself.
        if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            clicked_(watched);
        // False lets the event travel on to the label and to its other filters.
        return false;
    }

private:
    std::function<void(QObject*)> clicked_;
};

} // namespace

// Builds the frame, four pictures and four captions, where one index from 0 to 3 stands for the
// same shortcut in every array and in imgBadgeButton_Click.
void frmPerson::buildCredentialShortcuts(QWidget* general)
{
    Shape1 = new QFrame(general);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setFrameShape(QFrame::Box);
    place(*Shape1, 0, 4200, 9480, 525);
    static const int imageLeft[4] = {135, 3015, 5490, 7605};
    static const int labelLeft[4] = {810, 3690, 6165, 8280};
    // Each caption ends before the next shortcut's picture, the last one within the band.
    static const int labelRight[4] = {2955, 5430, 7545, 9420};
    static const char* const captions[4] = {"Add New Credential", "Assign Credential", "Preview Badge", "Print Badge"};
    // One filter serves all eight widgets and finds the shortcut by comparing pointers. It is a
    // child of the panel and goes with it, so the captured this stays valid. A picture is tested
    // for design mode here, a caption in lblBadgeButton_Click.
    auto* clicks = new ClickFilter(this, [this](QObject* watched) {
        for (int i = 0; i < 4; ++i) {
            if (watched == imgBadgeButton[size_t(i)] && imgBadgeButton[size_t(i)]->isEnabled() && !DesignMode())
                imgBadgeButton_Click(i);
            if (watched == lblBadgeButton[size_t(i)] && lblBadgeButton[size_t(i)]->isEnabled()) lblBadgeButton_Click(i);
        }
    });
    for (int i = 0; i < 4; ++i) {
        auto* image = new QLabel(general);
        image->setObjectName(QStringLiteral("imgBadgeButton%1").arg(i));
        image->setPixmap(shortcutPicture(i));
        image->setCursor(Qt::PointingHandCursor);
        place(*image, imageLeft[i], 4275, 480, 345);
        image->installEventFilter(clicks);
        imgBadgeButton[size_t(i)] = image;
        auto* label = new QLabel(QString::fromLatin1(captions[i]), general);
        label->setObjectName(QStringLiteral("lblBadgeButton%1").arg(i));
        label->setCursor(Qt::PointingHandCursor);
        label->setAttribute(Qt::WA_TranslucentBackground);
        // The width is right edge less left edge: the first caption gets 2955 - 810 = 2145 and
        // ends 60 before the next picture at 3015.
        place(*label, labelLeft[i], 4365, labelRight[i] - labelLeft[i], 255);
        label->installEventFilter(clicks);
        // Qt asks the filter installed last first, so whatever the designer installs on the label
        // here runs ahead of the click filter above.
        Customization->addLabel(label);
        lblBadgeButton[size_t(i)] = label;
    }
    // Has to come after the loop, since it reaches through Shape1 and all eight pointers. The bar
    // starts disabled, with its visibility already worked out.
    EnableCredentialShortcuts(false);
}

void frmPerson::ShowCredentialShortcuts(bool Hide)
{
    // The wish is remembered, because EnableCredentialShortcuts works out the visibility again
    // each time. Passing false does not by itself show the bar; the main window's lists must be
    // there too.
    shortcutsHiddenByHost_ = Hide;
    updateShortcutBarVisibility();
}

void frmPerson::updateShortcutBarVisibility()
{
    // The bar needs the main window's lists; a host without them never shows it.
    const bool shown = !shortcutsHiddenByHost_ && parent_ && parent_->ShortcutPeopleList() && parent_->ShortcutCredentialList();
    Shape1->setVisible(shown);
    for (int i = 0; i < 4; ++i) {
        imgBadgeButton[size_t(i)]->setVisible(shown);
        lblBadgeButton[size_t(i)]->setVisible(shown);
    }
}

void frmPerson::EnableCredentialShortcuts(bool Enabled)
{
    updateShortcutBarVisibility();
    for (int i = 0; i < 4; ++i) {
        imgBadgeButton[size_t(i)]->setEnabled(Enabled);
        lblBadgeButton[size_t(i)]->setEnabled(Enabled);
    }
    // Must follow the loop, which enables all four alike. With Enabled true and right 33 refused,
    // shortcut 2 is switched on above and off again here.
    ApplyShortcutBarPermissions();
}

// This can switch shortcuts off but not on. After a right has been gained,
// EnableCredentialShortcuts(true) is what brings its shortcut back.
void frmPerson::ApplyShortcutBarPermissions()
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.ApplyShortcutBarPermissions"));
    frame.run([&](core::Step& step) {
        auto& host = core::Host();
        auto disable = [this](int i) {
            imgBadgeButton[size_t(i)]->setEnabled(false);
            lblBadgeButton[size_t(i)]->setEnabled(false);
        };
        step(1);
        if (!host.PermissionGranted(10, kPreviewRight)) disable(2);
        step(2);
        if (!host.PermissionGranted(10, kPrintRight)) disable(3);
        step(3);
        if (!host.PermissionGranted(10, kAssignRight)) disable(1);
    });
}

void frmPerson::lblBadgeButton_Click(int Index)
{
    // In the caption designer a click picks the label (the designer sees it first).
    if (DesignMode()) return;
    imgBadgeButton_Click(Index);
}

void frmPerson::imgBadgeButton_Click(int Index)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.imgBadgeButton_Click"));
    // Both stay null unless a new credential is started, so the check after the frame does nothing
    // for the other shortcuts.
    QWidget* mainWindow = nullptr;
    CredentialRelay* relay = nullptr;
    const bool completed = frame.run([&](core::Step& step) {
        step(1);
        controls::ListView* people = parent_ ? parent_->ShortcutPeopleList() : nullptr;
        if (!people) return;
        const controls::ListItem row = people->SelectedItem();
        // The shortcuts act for the person the panel shows; a selected row of someone else (arrow keys
        // move the selection without loading anyone) counts as no person.
        const int32_t tag = row ? row.Tag().toInt() : 0;
        // Zero is tested separately, or a missing selection would match a panel whose current id
        // is 0 as well.
        if (tag == 0 || tag != s_.CurrentHostUserId) {
            ui::MsgBox(mPublic::GetResourceString(1362), ui::vbInformation, mPublic::GetResourceString(1363));
            return;
        }
        step(2);
        const int32_t hostUserId = s_.CurrentHostUserId;
        switch (Index) {
        case 0: {
            step(3);
            auto shared = std::make_shared<CredentialRelay>(*this);
            // The plain pointer is still good after this block, because credentialRelay_ shares
            // ownership of the relay.
            relay = shared.get();
            credentialRelay_ = shared;
            typelib::Credential credential;
            credential.InitializeObject2(credentialRelay_);
            // A parent that is not a widget gives null here; the window state is then neither set
            // nor reset.
            mainWindow = dynamic_cast<QWidget*>(parent_);
            if (mainWindow) mPublic::SetFormActiveState(*mainWindow, QStringLiteral("ACTIVE"));
            const int32_t templateId = GetDefaultTemplate();
            credential.AddCredential(hostUserId, templateId,
                                     QStringLiteral("Credential for Person: ") + row.Text() + QStringLiteral(", ") + row.SubItems(1));
            break;
        }
        case 1:
            // The name comes from the text boxes, so it includes edits not yet saved, while the id
            // is the one just checked against the list.
            step(4);
            credentialops::frmFindAndAssignCard::AssignPersonToCredential(hostUserId, txtPersonName[0]->text(),
                                                                          txtPersonName[1]->text());
            break;
        case 2:
            step(5);
            PrintBadgeForSelectedCredential(true);
            break;
        case 3:
            step(6);
            PrintBadgeForSelectedCredential(false);
            break;
        default: break;
        }
    });
    // An editor that did not open and did not answer leaves nobody to enable the main window again.
    if (mainWindow && (!completed || (!frmCredential::isLoaded() && relay && !relay->answered)))
        mPublic::SetFormActiveState(*mainWindow, QStringLiteral("INACTIVE"));
}

int32_t frmPerson::GetDefaultTemplate()
{
    // This value stands if the query fails or finds no row. Default templates are themselves rows
    // of usercredentials; if several are flagged, the first one delivered is used.
    int32_t result = kDefaultTemplate;
    core::ErrorFrame frame(QStringLiteral("frmPerson.GetDefaultTemplate"));
    frame.run([&](core::Step&) {
        adodb::Recordset rs =
            core::DB().Execute(QStringLiteral("select credentialid from usercredentials where isDefaultTemplate = 1"));
        if (!rs.EOF_()) result = rs.Fields(0).toInt();
        rs.Close();
    });
    return result;
}

void frmPerson::PrintBadgeForSelectedCredential(bool Preview)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.PrintBadgeForSelectedCredential"));
    frame.run([&](core::Step& step) {
        const QString word = Preview ? QStringLiteral("Preview") : QStringLiteral("Print");
        step(1);
        controls::ListView* credentials = parent_ ? parent_->ShortcutCredentialList() : nullptr;
        const controls::ListItem row = credentials ? credentials->SelectedItem() : controls::ListItem();
        // An empty list, a missing list and a row whose Tag is 0 or less all count as nothing
        // selected.
        if (!row || row.Tag().toInt() <= 0) {
            QApplication::beep();
            ui::MsgBox(mPublic::GetResourceString(1360), ui::vbInformation, mPublic::GetResourceString(1361, word));
            return;
        }
        step(2);
        // The Tag decides whether the row is usable, but the credential's number is read from the
        // text of subitem 1.
        const int32_t credentialId = row.SubItems(1).toInt();
        // Starts at 0 so that a lookup which finds nothing ends in the message below instead of
        // printing.
        int32_t templateId = 0;
        mPublic::LookupBadgeTemplateId(credentialId, templateId);
        step(3);
        if (templateId > 0) {
            // The print call takes a list, here with a single credential; preview and print differ
            // in the last argument alone.
            QVector<int32_t> ids{credentialId};
            QWidget* owner = this;
            bool preview = Preview;
            mPublic::PrintBadgeTemplateV25(owner, ids, preview);
        } else {
            ui::MsgBox(mPublic::GetResourceString(188, word, QString::number(credentialId)), ui::vbInformation,
                       mPublic::GetResourceString(189, word));
        }
    });
}
