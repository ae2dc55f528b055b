/*
 * Lets an operator add, edit or delete credential templates from a menu of the host window. The
 * menu's actions all run on one driver object; Edit and Delete first run a modal chooser, which
 * offers the templates that are both in the host's list and granted to the operator, and pass on
 * the id it returns. The id 0 means no choice throughout, from an empty selection in the chooser
 * to the skipped call in the driver. The driver creates its credential object on first use, uses
 * it for every later action and shuts it down when it is destroyed itself.
 */
#include "host/app/CredentialTemplatesMenu.h"

#include "platform/ui/Ui.h"
#include "platform/window/Window.h"
#include "typelib/Credential.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace host {

namespace {
// The template lists of the host's operators (HostObjectListType 4).
constexpr int32_t kCredentialTemplateList = 4;
constexpr int32_t kBuiltInTemplate = 1;
} // namespace

CredentialTemplateChooser::CredentialTemplateChooser(QWidget* owner, const QString& title, StandInHost& host, bool withBuiltIn)
    : QDialog(owner)
{
    platform::window::useDesignFont(this);
    setObjectName(QStringLiteral("dlgChooseCredentialTemplate"));
    setWindowTitle(title);
    lstTemplates = new QTreeWidget(this);
    lstTemplates->setObjectName(QStringLiteral("lstTemplates"));
    lstTemplates->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Description")});
    lstTemplates->setRootIsDecorated(false);
    lstTemplates->setSelectionMode(QAbstractItemView::SingleSelection);
    lstTemplates->setAllColumnsShowFocus(true);

    // The grants are fetched once, ahead of the loop, because the procedure gets no operator and
    // its rows have to be filtered here.
    QVector<int32_t> granted;
    host.PermissionsGranted(kCredentialTemplateList, granted);
    for (auto rs = host.connection().ExecuteProcedure(QStringLiteral("qrv_FetchCredentialTemplateList")); !rs.EOF_();
         rs.MoveNext()) {
        const int32_t id = rs.Fields(QStringLiteral("CredentialId")).toInt();
        // With grants for 1 and 5 and a list of 1, 5 and 7, Edit offers 1 and 5 and Delete only 5.
        if (!granted.contains(id) || (!withBuiltIn && id == kBuiltInTemplate)) continue;
        auto* row = new QTreeWidgetItem(lstTemplates, {QString::number(id), rs.Fields(QStringLiteral("HostDescription")).toString()});
        // The number is kept beside the displayed text so that chosenId() need not parse the ID
        // column.
        row->setData(0, Qt::UserRole, id);
    }
    lstTemplates->resizeColumnToContents(0);

    auto* buttons = new QDialogButtonBox(this);
    cmdOK = buttons->addButton(QDialogButtonBox::Ok);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = buttons->addButton(QDialogButtonBox::Cancel);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Nothing is selected yet; from here on the selection handler below switches the button with
    // each change.
    cmdOK->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(lstTemplates, &QTreeWidget::itemSelectionChanged, this, [this] { cmdOK->setEnabled(chosenId() != 0); });
    connect(lstTemplates, &QTreeWidget::itemDoubleClicked, this, [this] { if (chosenId() != 0) accept(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstTemplates);
    layout->addWidget(buttons);
    // Comes after the layout is filled, since the minimum size hint depends on it: the dialog
    // opens at 420 x 300, or larger where its contents need more.
    resize(QSize(420, 300).expandedTo(minimumSizeHint()));
}

int32_t CredentialTemplateChooser::chosenId() const
{
    const QList<QTreeWidgetItem*> selected = lstTemplates->selectedItems();
    return selected.isEmpty() ? 0 : selected.first()->data(0, Qt::UserRole).toInt();
}

// The window becomes the QObject parent and so deletes the driver; the setup is kept because
// object() needs it only later, at the first action.
CredentialTemplatesDriver::CredentialTemplatesDriver(HostWindow& window, CredentialTemplatesMenuSetup setup)
    : QObject(&window), window_(window), setup_(std::move(setup))
{
}

// The destructor body runs before the members are destroyed, so the object is shut down while it
// and the setup still exist. If no action was ever used there is nothing to shut down.
CredentialTemplatesDriver::~CredentialTemplatesDriver()
{
    if (object_) object_->Shutdown();
}

typelib::Credential& CredentialTemplatesDriver::object()
{
    if (!object_) {
        object_ = std::make_unique<typelib::Credential>();
        object_->InitializeObject(setup_.host, setup_.connectionString, setup_.parent);
    }
    return *object_;
}

// A new chooser is built for each call, so templates and grants changed since the last one are
// seen. It lives on the stack and its list still exists after closing, which is why the selection
// can be read then.
int32_t CredentialTemplatesDriver::chooseTemplate(const QString& title, bool withBuiltIn)
{
    CredentialTemplateChooser chooser(&window_, title, *setup_.host, withBuiltIn);
    if (ui::ShowModal(&chooser) != QDialog::Accepted) return 0;
    return chooser.chosenId();
}

void CredentialTemplatesDriver::add()
{
    window_.appendLog(QStringLiteral("Credential.AddCredentialTemplate"));
    object().AddCredentialTemplate();
}

// A cancelled chooser gives 0, which ends the action before anything is logged or the credential
// object is created.
void CredentialTemplatesDriver::edit()
{
    if (const int32_t id = chooseTemplate(QStringLiteral("Edit Credential Template"), true)) {
        window_.appendLog(QStringLiteral("Credential.EditCredentialTemplate(%1)").arg(id));
        object().EditCredentialTemplate(id);
    }
}

void CredentialTemplatesDriver::remove()
{
    if (const int32_t id = chooseTemplate(QStringLiteral("Delete Credential Template"), false)) {
        window_.appendLog(QStringLiteral("Credential.DeleteCredentialTemplate(%1)").arg(id));
        object().DeleteCredentialTemplate(id);
    }
}

// The driver needs no owner besides the window. It is also the receiver of the actions, so Qt
// drops the connections when it is destroyed.
QMenu* AddCredentialTemplatesMenu(HostWindow& window, CredentialTemplatesMenuSetup setup)
{
    auto* driver = new CredentialTemplatesDriver(window, std::move(setup));
    QMenu* menu = window.menuBar()->addMenu(QStringLiteral("&Credential Templates"));
    menu->setObjectName(QStringLiteral("mnuCredentialTemplates"));
    menu->addAction(QStringLiteral("&Add..."), driver, &CredentialTemplatesDriver::add)->setObjectName(QStringLiteral("mnuAdd"));
    menu->addAction(QStringLiteral("&Edit..."), driver, &CredentialTemplatesDriver::edit)->setObjectName(QStringLiteral("mnuEdit"));
    menu->addAction(QStringLiteral("&Delete..."), driver, &CredentialTemplatesDriver::remove)->setObjectName(QStringLiteral("mnuDelete"));
    return menu;
}

} // namespace host
