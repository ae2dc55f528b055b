/*
 * Builds and runs one shared list window. The first instance() call creates the controls in the
 * constructor and then loads the custom resources; later calls hand back the same window, so rows
 * add up until ClearRows or a close. The Close button, Esc and the title bar's close box all end
 * in Unload, which forgets the window before tearing it down, so the next instance() call starts
 * with a fresh, empty one.
 */
#include "core/frmShowList.h"

#include "core/Customization.h"
#include "core/ErrorFrame.h"
#include "platform/controls/ListView.h"
#include "platform/window/Window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

namespace {
using platform::window::twipsToPixelsX;
using platform::window::twipsToPixelsY;

void place(QWidget* w, int left, int top, int width, int height)
{
    w->setGeometry(twipsToPixelsX(left), twipsToPixelsY(top), twipsToPixelsX(width), twipsToPixelsY(height));
}
} // namespace

// s_instance is set before Form_Load runs, so a call of instance() made during the load gets this
// window instead of building a second one.
frmShowList& frmShowList::instance()
{
    if (!s_instance) {
        s_instance = new frmShowList;
        s_instance->Form_Load();
    }
    return *s_instance;
}

bool frmShowList::isLoaded() { return !s_instance.isNull(); }

// The shared pointer is cleared first: isLoaded() is already false during the teardown, and a
// nested call returns at once. The local w keeps the window reachable for the remaining steps.
void frmShowList::Unload()
{
    frmShowList* w = s_instance.data();
    if (!w) return;
    s_instance = nullptr;
    w->Form_Unload();
    // The window may be closing from its own button: it goes once that code has left the stack.
    w->hide();
    w->deleteLater();
}

frmShowList::frmShowList()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    platform::window::useDesignFont(this);
    setObjectName(QStringLiteral("frmShowList"));
    setModal(false);
    setFixedSize(twipsToPixelsX(7455), twipsToPixelsY(3870));

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(Label1, 225, 180, 7005, 375);

    ListView1 = new controls::ListView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setView(controls::lvwReport);
    ListView1->setFullRowSelect(true);
    ListView1->setGridLines(true);
    ListView1->setLabelEdit(controls::lvwManual);
    ListView1->Move(225, 705, 6975, 2415);
    auto& columns = ListView1->ColumnHeaders();
    // The order of the columns fixes the numbers AddRow uses: Tab is the row's own text, UDF is
    // sub-item 1, Caption 2 and Reason 3.
    columns.Add(0, QStringLiteral("Tab"), QStringLiteral("Tab"), 2000);
    columns.Add(0, QStringLiteral("UDF"), QStringLiteral("UDF"), 600);
    columns.Add(0, QStringLiteral("Caption"), QStringLiteral("Caption"), 2000);
    columns.Add(0, QStringLiteral("Reason"), QStringLiteral("Reason"), 3000);

    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    // A push button in a QDialog is auto-default unless told otherwise, and Enter could then press
    // Close.
    cmdClose->setAutoDefault(false);
    place(cmdClose, 5985, 3300, 1215, 375);

    Customization = new core::ScreenCustomization(this, QStringLiteral("frmShowList"), core::CustomizationFormId::frmShowList);
    Customization->addLabel(Label1);
    Customization->addControl(ListView1);
    Customization->addControl(cmdClose);
    Customization->setCancelButton(cmdClose);

    connect(cmdClose, &QPushButton::clicked, this, [this]() { cmdClose_Click(); });
}

void frmShowList::Form_Load() { Customization->LoadCustomResources(core::CustomizationFormId::frmShowList); }

void frmShowList::Form_Unload()
{
    Customization->ReleaseLocalizer();
    ClearRows();
}

// The row exists from step 1 on, so an error in a later step leaves it in the list with only the
// cells filled so far.
void frmShowList::AddRow(const QString& Tab, const QString& UDF, const QString& Caption, const QString& Reason)
{
    core::ErrorFrame frame(QStringLiteral("frmShowList.AddRow"));
    frame.run([&](core::Step& step) {
        step(1);
        controls::ListItem row = ListView1->ListItems().Add(0, QString(), Tab);
        step(2);
        row.setSubItems(1, UDF);
        step(3);
        row.setSubItems(2, Caption);
        step(4);
        row.setSubItems(3, Reason);
    });
}

void frmShowList::SetTitleAndLabel(const QString& Title, const QString& Label)
{
    setWindowTitle(Title);
    Label1->setText(Label);
}

void frmShowList::ClearRows() { ListView1->ListItems().Clear(); }

void frmShowList::ShowModeless(QWidget* owner)
{
    winId();   // the window exists, so that its owner can be set
    platform::window::setOwner(this, owner);
    show();
    activateWindow();
}

void frmShowList::cmdClose_Click() { Unload(); }

// Esc presses the Close button.
void frmShowList::reject() { cmdClose_Click(); }

void frmShowList::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Unload acts on the shared window, whichever that is; the check keeps a window that was
    // already let go from closing its successor.
    if (s_instance == this) Unload();
}
