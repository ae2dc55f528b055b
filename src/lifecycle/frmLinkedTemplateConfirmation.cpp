/*
 * Asks a yes or no question about the credentials tied to a template and returns the answer to the
 * caller. ShowConfirmation picks the prompt and the query condition, LoadList fills the list, and
 * the window appears modally only when there are rows to show. The buttons write m_Answer and hide
 * the window, which ends the modal wait. With no rows the answer depends on the question: true for
 * an overwrite, false for linking. The shared window is unloaded at the end of each call.
 */
#include "lifecycle/frmLinkedTemplateConfirmation.h"

#include "core/Customization.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/Reports.h"
#include "lifecycle/DialogLayout.h"
#include "platform/controls/ListView.h"
#include "platform/ui/Ui.h"
#include "platform/window/Window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace {

using lifecycle::place;

// The two questions ShowConfirmation knows, compared exactly and with case. Any other text runs no
// query, shows nothing and returns false.
const QString kConfirmOverwrite = QStringLiteral("CONFIRMOVERWRITE");
const QString kAlsoLink = QStringLiteral("ALSOLINK");
const QString kBreak = QStringLiteral("\r\n\r\n");

// The column order is fixed by LoadList, which reads fields 0 to 4 by position into the five list
// columns. HostUserId needs its table name because both joined tables have it.
const QString kSelect = QStringLiteral("select Users.HostUserId, FirstName, LastName, CredentialId, HostDescription ");
// The inner join gives one row per credential, so a user with two matching credentials is listed
// twice. The spaces at both ends keep the joined pieces of SQL apart.
const QString kJoin = QStringLiteral(" from Users inner join UserCredentials on Users.HostUserId = UserCredentials.HostUserId ");

} // namespace

frmLinkedTemplateConfirmation& frmLinkedTemplateConfirmation::instance()
{
    if (!s_instance) {
        s_instance = new frmLinkedTemplateConfirmation;
        // Loaded as soon as it is made, and only then, so the customized texts are in place before
        // ShowConfirmation sets the prompt.
        s_instance->Form_Load();
    }
    return *s_instance;
}

bool frmLinkedTemplateConfirmation::isLoaded() { return !s_instance.isNull(); }

void frmLinkedTemplateConfirmation::Unload()
{
    lifecycle::unloadShared(s_instance, &frmLinkedTemplateConfirmation::Form_Unload);
}

// No close box: Yes and No are the only ways out.
frmLinkedTemplateConfirmation::frmLinkedTemplateConfirmation()
    : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    platform::window::useDesignFont(this);
    setObjectName(QStringLiteral("frmLinkedTemplateConfirmation"));
    setWindowTitle(QStringLiteral("Linked Template Confirmation"));
    setFixedSize(platform::window::twipsToPixelsX(7800), platform::window::twipsToPixelsY(5400));

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::StyledPanel);
    place(Frame1, 120, 60, 7560, 1500);
    lblPrompt = new QLabel(Frame1);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    lblPrompt->setWordWrap(true);
    place(lblPrompt, 120, 120, 7320, 1260);

    ListView1 = new controls::ListView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setView(controls::lvwReport);
    ListView1->setFullRowSelect(true);
    ListView1->ColumnHeaders().Add(0, QString(), QStringLiteral("PersonID"), 1000);
    ListView1->ColumnHeaders().Add(0, QString(), QStringLiteral("First Name"), 1500);
    ListView1->ColumnHeaders().Add(0, QString(), QStringLiteral("Last Name"), 1500);
    ListView1->ColumnHeaders().Add(0, QString(), QStringLiteral("Credential ID"), 1200);
    // The widths add up to 7400 twips, which fits the list's 7560; widening a column by more than
    // the remaining 160 brings a horizontal scroll bar.
    ListView1->ColumnHeaders().Add(0, QString(), QStringLiteral("Description"), 2200);
    place(ListView1, 120, 1680, 7560, 3000);

    cmdHelp = new QPushButton(QStringLiteral("&Help"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdHelp->setAutoDefault(false);
    place(cmdHelp, 120, 4860, 1215, 375);
    CmdYes = new QPushButton(QStringLiteral("&Yes"), this);
    CmdYes->setObjectName(QStringLiteral("CmdYes"));
    CmdYes->setAutoDefault(false);
    place(CmdYes, 5100, 4860, 1215, 375);
    cmdNo = new QPushButton(QStringLiteral("&No"), this);
    cmdNo->setObjectName(QStringLiteral("cmdNo"));
    // Enter answers No unless the operator has moved to another button, so credentials are not
    // changed by a stray key.
    cmdNo->setDefault(true);
    place(cmdNo, 6465, 4860, 1215, 375);

    Customization = new core::ScreenCustomization(this, QStringLiteral("frmLinkedTemplateConfirmation"),
                                                  core::CustomizationFormId::frmLinkedTemplateConfirmation);
    Customization->addControl(Frame1);
    Customization->addControl(ListView1);
    Customization->addControl(cmdHelp);
    Customization->addControl(CmdYes);
    Customization->addControl(cmdNo);
    Customization->setCancelButton(cmdNo);

    connect(CmdYes, &QPushButton::clicked, this, [this]() { CmdYes_Click(); });
    connect(cmdNo, &QPushButton::clicked, this, [this]() { cmdNo_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this]() { cmdHelp_Click(); });
}

void frmLinkedTemplateConfirmation::Form_Load()
{
    Customization->LoadCustomResources(core::CustomizationFormId::frmLinkedTemplateConfirmation);
}

void frmLinkedTemplateConfirmation::Form_Unload() { Customization->ReleaseLocalizer(); }

bool frmLinkedTemplateConfirmation::ShowConfirmation(QWidget* Parent, int32_t TemplateID, const QString& Question)
{
    core::ErrorFrame frame(QStringLiteral("frmLinkedTemplateConfirmation.ShowConfirmation"));
    const int kept = ui::MousePointer();
    // Starts at No, so an error before the list has been read returns false.
    m_Answer = false;
    frame.run([&](core::Step& step) {
        step(1);
        ui::SetMousePointer(ui::vbHourglass);
        step(2);
        m_Mode = Question;
        step(3);
        QString condition;
        bool startAnswer = false;
        if (Question == kConfirmOverwrite) {
            lblPrompt->setText(mPublic::GetResourceString(3041) + kBreak + mPublic::GetResourceString(3042));
            condition = QStringLiteral(" Where IsLinked = 1 and LinkedTemplateId = ");
            // With no linked credentials there is nothing to confirm, so the overwrite may go
            // ahead without the dialog. When there are rows the dialog is shown, and the button
            // pressed replaces this value.
            startAnswer = true;
        } else if (Question == kAlsoLink) {
            lblPrompt->setText(mPublic::GetResourceString(3235) + kBreak + mPublic::GetResourceString(3236) + kBreak +
                               mPublic::GetResourceString(3237));
            condition = QStringLiteral(" Where islinked = 0 and TemplateId = ");
        }
        int32_t rows = 0;
        if (!condition.isEmpty()) {
            // For template 12 the overwrite query ends in "Where IsLinked = 1 and LinkedTemplateId
            // = 12". The linking question instead takes credentials made from the template that
            // are not linked yet.
            rows = LoadList(*ListView1, kSelect + kJoin + condition + QString::number(TemplateID));
            // Without its list nobody can be asked: the answer stays No.
            if (rows >= 0) m_Answer = startAnswer;
        }
        step(4);
        // The pointer is restored before the dialog opens, or the operator would answer under an
        // hourglass. It is set again after the frame for the case that an error skipped this step.
        ui::SetMousePointer(kept);
        QCoreApplication::processEvents();
        step(5);
        if (rows > 0) {
            // Asking for the id creates the native window, which must exist before an owner can be
            // set.
            winId();
            platform::window::setOwner(this, Parent);
            ui::ShowModal(this);
        }
    });
    Unload();
    ui::SetMousePointer(kept);
    return m_Answer;
}

// Returns the number of rows, 0 when the query finds none, and -1 when it fails. Callers must tell
// the last two apart: 0 lets the question's own default stand, -1 does not.
int32_t frmLinkedTemplateConfirmation::LoadList(controls::ListView& List, const QString& Query)
{
    core::ErrorFrame frame(QStringLiteral("frmLinkedTemplateConfirmation.LoadList"));
    return frame.run(int32_t(-1), [&](core::Step& step) -> int32_t {
        step(1);
        List.ListItems().Clear();
        step(2);
        adodb::Recordset rs = core::DB().Execute(Query);
        step(3);
        int32_t count = 0;
        while (!rs.EOF_()) {
            controls::ListItem row = List.ListItems().Add(0, QString(), rs.Fields(0).toString());
            // Field 0 is the item's text, so the sub-items start at 1: first name, last name,
            // credential id and description.
            for (int i = 1; i <= 4; ++i) row.setSubItems(i, rs.Fields(i).toString());
            ++count;
            rs.MoveNext();
        }
        rs.Close();
        return count;
    });
}

void frmLinkedTemplateConfirmation::CmdYes_Click()
{
    m_Answer = true;
    hide();
    // Lets the hide take effect on screen before control goes back to the caller, whose work may
    // keep the event loop waiting.
    QCoreApplication::processEvents();
}

void frmLinkedTemplateConfirmation::cmdNo_Click()
{
    m_Answer = false;
    hide();
}

void frmLinkedTemplateConfirmation::cmdHelp_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmLinkedTemplateConfirmation.cmdHelp_Click"));
    frame.run([&](core::Step&) { core::Host().ShowHelp(0); });
}

// Escape answers No.
void frmLinkedTemplateConfirmation::reject() { cmdNo_Click(); }

// A close request that does not come from the buttons counts as No.
void frmLinkedTemplateConfirmation::closeEvent(QCloseEvent* event)
{
    cmdNo_Click();
    event->accept();
}
