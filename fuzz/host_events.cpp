// The host's software events and the other workstations' tree messages of any text, as the running
// main window receives them (through Tessivar): what it cannot read is reported by the error frame and
// nothing else is shown; the window stays; no person is listed twice and the list's own rows stay; its
// own workstation's event or message changes nothing; the tree keeps its root and its search node at the top.
#include "mainview/frmMainView.h"
#include "folders/mPersonFolderSupport.h"
#include "platform/controls/Controls.h"
#include "support/FuzzSupport.h"
#include "support/RunningComponent.h"

#include <QSet>
#include <QStringList>

namespace {

const QString kReport = QStringLiteral("The following unexpected application error occurred...");
const QString kCircular = QStringLiteral("External Sync: Circular references not allowed. Move cancelled.");

QStringList listed(frmMainView& window)
{
    QStringList rows;
    controls::ListItemsCollection& items = window.lvwPeople->ListItems();
    for (int i = 1; i <= items.Count(); ++i) rows << items.Item(i).Tag().toString() + QLatin1Char(':') + items.Item(i).Text();
    return rows;
}

QStringList ownRows(const QStringList& rows)
{
    QStringList own;
    for (const QString& row : rows)
        if (row.section(QLatin1Char(':'), 0, 0).toInt() < 0) own << row;
    return own;
}

QStringList treeShape(frmMainView& window)
{
    QStringList nodes;
    controls::NodesCollection& all = window.tvwPersonFolders->Nodes();
    for (int i = 1; i <= all.Count(); ++i) {
        const controls::Node n = all.Item(i);
        const controls::Node up = n.Parent();
        nodes << n.Key() + QLatin1Char('<') + (up ? up.Key() : QString()) + QLatin1Char(':') + n.Text();
    }
    return nodes;
}

} // namespace

// The start-up (the database set up and filled, the window shown) before the first input, so that no
// input's time limit counts it.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::runningComponent();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ui::BoxScript& boxes = fuzz::prepare();
    typelib::Tessivar& component = fuzz::runningComponent();
    frmMainView& window = fuzz::mainWindow();
    fuzz::Input input(data, size);

    const QStringList rowsBefore = listed(window);
    const QStringList treeBefore = treeShape(window);
    bool own = false;
    QString what;
    if (input.flag()) {
        static const int32_t events[] = {1037, 1038, 1039, 1040, 1041, 1042, 1154, 1155, 1181, 1182};
        typelib::SoftwareEventMessage message;
        message.EventNumber = input.flag() ? events[input.choice(10)] : input.integral<int32_t>();
        message.Text = input.restText();
        const QStringList values = message.Text.split(QLatin1Char(','));
        own = values.size() >= 5 && values.at(4).trimmed() == QLatin1String("1");
        what = QStringLiteral("event %1 [%2]").arg(message.EventNumber).arg(message.Text);
        component.OnSoftwareEvent(message);
    } else {
        const int32_t code = input.flag() ? input.choice(6) : input.integral<int32_t>();
        const QString sender = input.nextText();
        const QString message = input.restText();
        own = sender.trimmed() == QLatin1String("1");
        what = QStringLiteral("tree message %1 from [%2] [%3]").arg(code).arg(sender, message);
        component.OnSyncData(QStringLiteral("TESSIVAR"), code, message, sender, QString());
    }

    fuzz::check(frmMainView::exists() && frmMainView::instance().isLoaded(), "the main window stays", what);
    for (const QString& shown : boxes.texts())
        fuzz::check(shown.startsWith(kReport) || shown == kCircular, "only the error frame's report is shown", what + QLatin1Char('\n') + shown);
    const QStringList rows = listed(window);
    QSet<QString> people;
    for (const QString& row : rows) people.insert(row.section(QLatin1Char(':'), 0, 0));
    fuzz::check(people.size() == rows.size(), "no person is listed twice", what);
    const QStringList tree = treeShape(window);
    // The list's own rows (add a person, the ownerless credentials) stay while the tree stays.
    if (tree == treeBefore) fuzz::check(ownRows(rows) == ownRows(rowsBefore), "the list's own rows stay", what);
    if (own) {
        fuzz::check(rows == rowsBefore, "this workstation's own event leaves the list", what);
        fuzz::check(tree == treeBefore, "this workstation's own message leaves the tree", what);
    }
    for (const char* fixed : {"ROOT", "SEARCH"}) {
        const controls::Node node = window.tvwPersonFolders->Nodes().Find(QLatin1String(fixed));
        fuzz::check(node && !node.Parent(), "the root and the search node stay at the top", what);
    }
    // The next input starts from the tree as the database has it.
    if (tree != treeBefore) mPersonFolderSupport::LoadPersonFolderPane(*window.tvwPersonFolders);
    return 0;
}
