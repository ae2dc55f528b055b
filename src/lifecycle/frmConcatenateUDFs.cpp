/*
 * Lets the operator tick and order fields and stores the ticked ones as numbered rows of a
 * credential. LoadMapping fills lstCache from the database and copies it to lstDisplay; ShowForm
 * repeats that copy, the move buttons and ticks change lstDisplay, and OK copies it back before
 * the editor is told. Both the editor's answer and SaveMapping read lstCache, so an edit that was
 * not accepted reaches neither. LoadMapping has to come before SaveMapping: with an lstCache that
 * was never filled, the save would delete the stored rows and insert none.
 */
#include "lifecycle/frmConcatenateUDFs.h"

#include "core/AppState.h"
#include "core/Customization.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "lifecycle/DialogLayout.h"
#include "platform/ui/Ui.h"
#include "platform/window/Window.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>

using lifecycle::place;

namespace {

// The field number travels with the entry under this role, apart from the caption, so code that
// moves an entry has to move both.
constexpr int kNumberRole = Qt::UserRole;

// An item built with the list as its parent is appended to it and owned by it, so entries keep the
// order of the calls and clear() deletes them.
void addEntry(QListWidget& list, const QString& text, int32_t number, bool ticked)
{
    auto* item = new QListWidgetItem(text, &list);
    item->setData(kNumberRole, number);
    // The drag flag that Qt gives a new item is left out, so the order changes only through the
    // move buttons.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

int32_t numberOf(const QListWidgetItem& item) { return item.data(kNumberRole).toInt(); }
bool tickedOf(const QListWidgetItem& item) { return item.checkState() == Qt::Checked; }

} // namespace

frmConcatenateUDFs& frmConcatenateUDFs::instance()
{
    // s_instance is a QPointer and turns null when the window is deleted, so the next call builds
    // and loads a new one. It is set before Form_Load, so a call to instance() during loading gets
    // the same window.
    if (!s_instance) {
        s_instance = new frmConcatenateUDFs;
        s_instance->Form_Load();
    }
    return *s_instance;
}

bool frmConcatenateUDFs::isLoaded() { return !s_instance.isNull(); }

void frmConcatenateUDFs::Unload() { lifecycle::unloadShared(s_instance, &frmConcatenateUDFs::Form_Unload); }

frmConcatenateUDFs::frmConcatenateUDFs()
    : QDialog(nullptr, lifecycle::kFixedDialogFlags)
{
    platform::window::useDesignFont(this);
    setObjectName(QStringLiteral("frmConcatenateUDFs"));
    setWindowTitle(QStringLiteral("Concatenate UDFs "));
    setFixedSize(platform::window::twipsToPixelsX(5325), platform::window::twipsToPixelsY(4320));

    const char* labels[] = {"Select numeric UDFs in the order desired to concatenate into Data Field:",
                            "Result will be truncated if longer than 16 digits", "Note:"};
    for (int i = 0; i < 3; ++i) {
        Label1[i] = new QLabel(QString::fromUtf8(labels[i]), this);
        Label1[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
        Label1[i]->setWordWrap(true);
        Label1[i]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    place(Label1[0], 120, 105, 3735, 435);
    // The labels are not in screen order: index 2 is the heading and sits at 2370, directly above
    // its text, index 1, at 2640.
    place(Label1[2], 3990, 2370, 1215, 255);
    place(Label1[1], 3990, 2640, 1215, 1095);

    lstDisplay = new QListWidget(this);
    lstDisplay->setObjectName(QStringLiteral("lstDisplay"));
    lstDisplay->setSelectionMode(QAbstractItemView::SingleSelection);
    place(lstDisplay, 120, 600, 3735, 2955);

    lstCache = new QListWidget(this);
    lstCache->setObjectName(QStringLiteral("lstCache"));
    lstCache->hide();

    const char* moves[] = {"Move &Up", "Move &Down"};
    for (int i = 0; i < 2; ++i) {
        Command1[i] = new QPushButton(QString::fromUtf8(moves[i]), this);
        Command1[i]->setObjectName(QStringLiteral("Command1_%1").arg(i));
        // Without this, Qt would let a focused move button take Enter; now Enter stays with OK.
        Command1[i]->setAutoDefault(false);
        // The second button starts at 120 + 1335 = 1455, which leaves a gap of 120 after the first
        // one's width of 1215.
        place(Command1[i], 120 + i * 1335, 3660, 1215, 375);
    }

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    place(OKButton, 3990, 600, 1215, 375);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setAutoDefault(false);
    place(CancelButton, 3990, 1095, 1215, 375);
    Command2 = new QPushButton(QStringLiteral("&Help"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setAutoDefault(false);
    place(Command2, 3990, 1590, 1215, 375);

    Customization = new core::ScreenCustomization(this, QStringLiteral("frmConcatenateUDFs"),
                                                  core::CustomizationFormId::frmConcatenateUDFs);
    for (QLabel* label : Label1) Customization->addLabel(label);
    Customization->addControl(lstDisplay);
    for (QPushButton* b : Command1) Customization->addControl(b);
    Customization->addControl(OKButton);
    Customization->addControl(CancelButton);
    Customization->addControl(Command2);

    connect(Command1[0], &QPushButton::clicked, this, [this]() { Command1_Click(0); });
    connect(Command1[1], &QPushButton::clicked, this, [this]() { Command1_Click(1); });
    connect(OKButton, &QPushButton::clicked, this, [this]() { OKButton_Click(); });
    connect(CancelButton, &QPushButton::clicked, this, [this]() { CancelButton_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this]() { Command2_Click(); });
}

void frmConcatenateUDFs::Form_Load()
{
    Customization->LoadCustomResources(core::CustomizationFormId::frmConcatenateUDFs);
}

void frmConcatenateUDFs::Form_Unload()
{
    Customization->ReleaseLocalizer();
    m_Parent.reset();
}

void frmConcatenateUDFs::setParentForm(CredentialEditorCallbacks* editor) { m_Parent.set(editor); }

void frmConcatenateUDFs::LoadMapping(int32_t CredentialId)
{
    core::ErrorFrame frame(QStringLiteral("frmConcatenateUDFs.LoadMapping"));
    frame.run([&](core::Step& step) {
        step(1);
        // Set before LoadData, which passes it to both procedures.
        m_CredentialId = CredentialId;
        step(2);
        const bool complete = LoadData();
        // LoadData may fail after some entries were added. The flag then holds SaveMapping back
        // from replacing whole stored rows with that part.
        m_CacheIncomplete = !complete;
        step(3);
        // Copied even after a failed load, so both lists agree on what was read.
        CopyList(*lstCache, *lstDisplay);
        // A part of the mapping is no mapping: the editor keeps its card data, and the save keeps the
        // stored rows, until the operator accepts a mapping.
        if (!complete) return;
        step(4);
        answerEditor(QStringLiteral("LOADMAPPING"));
    });
}

bool frmConcatenateUDFs::LoadData()
{
    core::ErrorFrame frame(QStringLiteral("frmConcatenateUDFs.LoadData"));
    return frame.run([&](core::Step& step) {
        step(1);
        lstCache->clear();
        step(2);
        // Mapped fields come first and ticked, in the order the procedure returns them, because
        // the list order is the mapping order. With 7 and 3 mapped and 5 not, the list reads 7, 3,
        // 5 with the first two ticked.
        adodb::Recordset rs = core::DB().ExecuteProcedure(QStringLiteral("qrv_TSFetchConcatenatedUDFs"), {m_CredentialId});
        for (; !rs.EOF_(); rs.MoveNext())
            addEntry(*lstCache, rs.Fields(QStringLiteral("caption")).toString(), rs.Fields(QStringLiteral("UDFNUmber")).toInt(), true);
        rs.Close();
        step(3);
        rs = core::DB().ExecuteProcedure(QStringLiteral("qrv_TSFetchNotConcatenatedUDFs"), {m_CredentialId});
        for (; !rs.EOF_(); rs.MoveNext())
            addEntry(*lstCache, rs.Fields(QStringLiteral("caption")).toString(), rs.Fields(QStringLiteral("FieldNo")).toInt(), false);
        rs.Close();
    });
}

// Unticked entries are passed over wherever they stand: 7 ticked, 5 unticked, 3 ticked gives count
// 2 and "7,3". No ticked entry gives count 0 and an empty summary, which is still a success.
bool frmConcatenateUDFs::SummarizeMapping(int16_t& count, QString& summary)
{
    core::ErrorFrame frame(QStringLiteral("frmConcatenateUDFs.SummarizeMapping"));
    return frame.run([&](core::Step& step) {
        step(1);
        count = 0;
        summary.clear();
        for (int i = 0; i < lstCache->count(); ++i) {
            const QListWidgetItem& item = *lstCache->item(i);
            if (!tickedOf(item)) continue;
            if (count > 0) summary += QLatin1Char(',');
            summary += QString::number(numberOf(item));
            ++count;
        }
    });
}

// A failed summary sends nothing, so the editor does not get a partial one; without an editor the
// answer is dropped.
void frmConcatenateUDFs::answerEditor(const QString& reason)
{
    int16_t count = 0;
    QString summary;
    if (!SummarizeMapping(count, summary)) return;
    if (CredentialEditorCallbacks* editor = m_Parent.get()) editor->UDFMappingCallback(count, summary, reason);
}

// The target gets new items of its own, so later edits in one list do not show in the other.
// Source and target must be different lists, since the target is cleared before the source is
// read. The selection is not copied.
bool frmConcatenateUDFs::CopyList(QListWidget& source, QListWidget& target)
{
    core::ErrorFrame frame(QStringLiteral("frmConcatenateUDFs.CopyList"));
    return frame.run([&](core::Step& step) {
        step(1);
        target.clear();
        step(2);
        for (int i = 0; i < source.count(); ++i) {
            const QListWidgetItem& item = *source.item(i);
            addEntry(target, item.text(), numberOf(item), tickedOf(item));
        }
    });
}

void frmConcatenateUDFs::ShowForm()
{
    core::ErrorFrame frame(QStringLiteral("frmConcatenateUDFs.ShowForm"));
    frame.run([&](core::Step& step) {
        step(1);
        // Changes of an earlier showing that were not accepted are gone.
        CopyList(*lstCache, *lstDisplay);
        step(2);
        winId();   // the window exists, so that its owner can be set
        platform::window::setOwner(this, m_Parent.window());
        ui::ShowModal(this);
    });
}

void frmConcatenateUDFs::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore after minimising.
    // Centring only on the program's own showings leaves the window where the operator moved it.
    if (!event->spontaneous()) lifecycle::centre(this);
}

void frmConcatenateUDFs::Command1_Click(int16_t Index)
{
    if (Index == 0) MoveUp();
    else MoveDown();
}

// Exchanges the contents of two rows, leaving the items in place. Row 2 with offset -1 trades
// text, number and tick with row 1; row 0 with -1 gives -1 and nothing happens, as does the last
// row with 1.
void frmConcatenateUDFs::swapWithNeighbour(int offset)
{
    const int at = lstDisplay->currentRow();
    // Qt keeps the current row and the selection apart, so a row that is current without being
    // selected is not moved.
    if (at < 0 || !lstDisplay->item(at)->isSelected()) return;
    const int to = at + offset;
    if (to < 0 || to >= lstDisplay->count()) return;
    QListWidgetItem& a = *lstDisplay->item(at);
    QListWidgetItem& b = *lstDisplay->item(to);
    // The values of a are held here because the next assignments overwrite them before b receives
    // them.
    const QString text = a.text();
    const int32_t number = numberOf(a);
    const Qt::CheckState tick = a.checkState();
    a.setText(b.text());
    a.setData(kNumberRole, numberOf(b));
    a.setCheckState(b.checkState());
    b.setText(text);
    b.setData(kNumberRole, number);
    b.setCheckState(tick);
    // The selection follows the moved field, so repeated clicks carry the same field further.
    lstDisplay->setCurrentRow(to, QItemSelectionModel::ClearAndSelect);
}

void frmConcatenateUDFs::MoveUp()
{
    core::ErrorFrame frame(QStringLiteral("frmConcatenateUDFs.MoveUp"));
    frame.run([&](core::Step& step) {
        step(1);
        swapWithNeighbour(-1);
    });
}

void frmConcatenateUDFs::MoveDown()
{
    core::ErrorFrame frame(QStringLiteral("frmConcatenateUDFs.MoveDown"));
    frame.run([&](core::Step& step) {
        step(1);
        swapWithNeighbour(1);
    });
}

void frmConcatenateUDFs::OKButton_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmConcatenateUDFs.OKButton_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        // The copy comes before the answer because answerEditor summarizes lstCache. If it fails,
        // the window stays open and the editor hears nothing.
        if (!CopyList(*lstDisplay, *lstCache)) return;
        // An accepted list replaces whatever a failed load left, so SaveMapping may write again.
        m_CacheIncomplete = false;
        step(2);
        answerEditor(QStringLiteral("OPERATORINPUT"));
        step(3);
        hide();
    });
}

// Only hides: lstDisplay keeps its changes until ShowForm copies over them, and the editor gets no
// answer.
void frmConcatenateUDFs::CancelButton_Click() { hide(); }

void frmConcatenateUDFs::reject() { CancelButton_Click(); }

void frmConcatenateUDFs::Command2_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmConcatenateUDFs.Command2_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        core::Host().ShowHelp(247);
    });
}

// Rows are written under the id passed in, not under the id that was loaded, so a loaded mapping
// can be stored for another credential.
void frmConcatenateUDFs::SaveMapping(int32_t CredentialId)
{
    core::ErrorFrame frame(QStringLiteral("frmConcatenateUDFs.SaveMapping"));
    frame.run([&](core::Step& step) {
        step(1);
        if (m_CacheIncomplete) return;
        adodb::Connection& conn = core::DB();
        // The old mapping goes only together with the new one coming in whole.
        conn.BeginTrans();
        bool open = true;
        // Rolls back when an error leaves the block, a failing commit included, because open turns
        // false only after CommitTrans has returned.
        core::OnExit rollback([&] { if (open) conn.RollbackTrans(); });
        conn.Execute(QStringLiteral("delete from TSCancatenatedUDFCardData where CredentialID = ?"), {CredentialId});
        step(2);
        // Counts ticked entries only, so the stored order has no gaps: 7 ticked, 5 unticked, 3
        // ticked is stored as 7 with 1 and 3 with 2. With nothing ticked the delete stands alone
        // and the credential ends up without a mapping.
        int32_t orderIndex = 1;
        for (int i = 0; i < lstCache->count(); ++i) {
            const QListWidgetItem& item = *lstCache->item(i);
            if (!tickedOf(item)) continue;
            conn.Execute(QStringLiteral("insert into TSCancatenatedUDFCardData (CredentialID, UDFNumber, OrderIndex) values (?, ?, ?)"),
                         {CredentialId, numberOf(item), orderIndex});
            ++orderIndex;
        }
        step(3);
        conn.CommitTrans();
        open = false;
    });
}
