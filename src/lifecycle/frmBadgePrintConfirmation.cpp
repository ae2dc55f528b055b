/*
 * Runs a badge print or preview job and shows its outcome in one shared modal window. A run fills
 * PrintJob_ and the list with matching rows, hands the permitted badges to a print engine, and
 * gets the printed ids back through InkoraCallback, which opens the window. Closing the window
 * turns the operator's ticks into final statuses, logs them, updates the counters and notifies the
 * editor. Rows, entries and the bookkeeping sets are tied together by the key from keyOf. The
 * window unloads itself after its modal loop, so a later run starts with a new instance.
 */
#include "lifecycle/frmBadgePrintConfirmation.h"

#include "core/Customization.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/Permissions.h"
#include "core/Reports.h"
#include "credential/CredentialEditorCallbacks.h"
#include "hostapi/OutsideObjects.h"
#include "platform/controls/ImageList.h"
#include "platform/controls/ListView.h"
#include "platform/ui/Ui.h"
#include "platform/window/Window.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QGuiApplication>

using typelib::TSPrintJobEntry;
using typelib::TSPrintStatus;

namespace {
using platform::window::twipsToPixelsX;
using platform::window::twipsToPixelsY;

// Coordinates are twips relative to the widget's parent, so the children of Frame1 are measured
// from the frame's corner and not the dialog's.
void place(QWidget* w, int left, int top, int width, int height)
{
    w->setGeometry(twipsToPixelsX(left), twipsToPixelsY(top), twipsToPixelsX(width), twipsToPixelsY(height));
}

// The one key format for list rows, entry lookup and the m_ sets: id 42 gives "K42".
// ShowPrintResults builds the same key from the row's ID column, so both must change together.
QString keyOf(int32_t id) { return QStringLiteral("K") + QString::number(id); }

// The status pictures: a filled disc in the status's colour.
QPixmap statusPicture(const QColor& colour)
{
    QPixmap picture(16, 16);
    // A new pixmap has undefined content, so it is cleared before the disc is drawn; otherwise the
    // corners would show garbage.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(colour.darker(150));
    painter.setBrush(colour);
    painter.drawEllipse(2, 2, 12, 12);
    return picture;
}

// Twips inside Frame1. With the question shown, the list runs from 720 to 3120, below the label
// that ends at 675; without it, the list moves up to 300 and grows by the label's 375 to 2775.
constexpr int kFrameTop = 120, kLabelTop = 300, kLabelHeight = 375, kListTop = 720, kListHeight = 2400;

// The values of a credential's 16-bit counters, as the database gives them.
int16_t smallIntOf(const QVariant& v) { return static_cast<int16_t>(v.toInt()); }
// Any non-zero number counts as set, so -1 and 1 both read as true; a null value converts to 0 and
// reads as false.
bool flagOf(const QVariant& v) { return v.toInt() != 0; }
} // namespace

// Creates the window on first use and again after an Unload. The pointer is stored before
// Form_Load runs, so a call to instance() during loading gets this window and does not build a
// second one.
frmBadgePrintConfirmation& frmBadgePrintConfirmation::instance()
{
    if (!s_instance) {
        s_instance = new frmBadgePrintConfirmation;
        s_instance->Form_Load();
    }
    return *s_instance;
}

bool frmBadgePrintConfirmation::isLoaded() { return !s_instance.isNull(); }

// Forgets the instance before tearing it down: isLoaded answers false at once, and instance() can
// build a new window while the old one still waits for deletion. Calling it with nothing loaded
// does nothing.
void frmBadgePrintConfirmation::Unload()
{
    frmBadgePrintConfirmation* w = s_instance.data();
    if (!w) return;
    s_instance = nullptr;
    w->Form_Unload();
    // The window may be closing from inside the engine's call: it goes once that code has left the stack.
    w->hide();
    // Deferred deletion keeps the members valid for ShowPrintResults and its callers, which are
    // still running on this object when they return.
    w->deleteLater();
}

frmBadgePrintConfirmation::frmBadgePrintConfirmation()
    : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowCloseButtonHint)
{
    platform::window::useDesignFont(this);
    setObjectName(QStringLiteral("frmBadgePrintConfirmation"));
    setWindowTitle(QStringLiteral("Badge Print Status"));
    setModal(true);
    setFixedSize(twipsToPixelsX(7320), twipsToPixelsY(4260));

    Frame1 = new QGroupBox(QStringLiteral("Printed or previewed badges"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    place(Frame1, 120, kFrameTop, 7080, 3300);

    lblConfirm = new QLabel(QStringLiteral("Did the badges requiring confirmation print correctly?"), Frame1);
    lblConfirm->setObjectName(QStringLiteral("lblConfirm"));
    place(lblConfirm, 120, kLabelTop, 6840, kLabelHeight);

    ImageList1 = new controls::ImageList(this);
    ImageList1->setImageWidth(16);
    ImageList1->setImageHeight(16);
    auto& images = ImageList1->ListImages();
    // The order of these adds fixes the 1-based picture numbers that GetStatusIcon returns. The
    // fifth picture has an empty key and is reached by its number, so a new picture belongs at the
    // end.
    images.Add(0, QStringLiteral("Success"), statusPicture(QColor(0, 160, 0)));
    images.Add(0, QStringLiteral("Error"), statusPicture(QColor(200, 0, 0)));
    images.Add(0, QStringLiteral("NeedConfirmation"), statusPicture(QColor(230, 190, 0)));
    images.Add(0, QStringLiteral("CountExceeded"), statusPicture(QColor(230, 110, 0)));
    images.Add(0, QString(), statusPicture(QColor(0, 90, 200)));

    lvwPrintStatus = new controls::ListView(Frame1);
    lvwPrintStatus->setObjectName(QStringLiteral("lvwPrintStatus"));
    lvwPrintStatus->setView(controls::lvwReport);
    lvwPrintStatus->setFullRowSelect(true);
    lvwPrintStatus->setLabelEdit(controls::lvwManual);
    lvwPrintStatus->setSmallIcons(ImageList1);
    lvwPrintStatus->Move(120, kListTop, 6840, kListHeight);
    auto& columns = lvwPrintStatus->ColumnHeaders();
    // The first column is the row's own text; the three after it are sub-items 1 to 3, as
    // AddPrintJobEntry fills them.
    columns.Add(0, QString(), QStringLiteral("Status"), 1800);
    columns.Add(0, QString(), QStringLiteral("ID"), 900);
    columns.Add(0, QString(), QStringLiteral("Description"), 2000);
    columns.Add(0, QString(), QStringLiteral("Assigned to"), 2000);

    OKButton = new QPushButton(QStringLiteral("Close"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    place(OKButton, 5985, 3600, 1215, 375);

    Customization = new core::ScreenCustomization(this, QStringLiteral("frmBadgePrintConfirmation"),
                                                  core::CustomizationFormId::frmBadgePrintConfirmation);
    // The controls are registered here in the constructor, so they are all known when Form_Load
    // loads the custom resources.
    Customization->addControl(Frame1);
    Customization->addLabel(lblConfirm);
    Customization->addControl(lvwPrintStatus);
    Customization->addControl(OKButton);

    connect(OKButton, &QPushButton::clicked, this, [this]() { OKButton_Click(); });
}

void frmBadgePrintConfirmation::Form_Load()
{
    Customization->LoadCustomResources(core::CustomizationFormId::frmBadgePrintConfirmation);
    lvwPrintStatus->ListItems().Clear();
    // Subtracting the dialog's own centre point from the screen's gives the top-left corner that
    // centres it. This relies on the fixed size set in the constructor.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Releases what one showing of the window held. Dropping the entries also drops their pointers to
// the editor that is to be called back, and AppBusy, raised in ShowPrintResults, goes down here.
void frmBadgePrintConfirmation::Form_Unload()
{
    Customization->ReleaseLocalizer();
    core::AppBusy = false;
    ParentForm = nullptr;
    PrintJob_.clear();
}

// Names the owner of the result window for a PrintBadges run, which does not set it itself.
// PrintSingleBadgeEx overwrites it and Form_Unload clears it, so it has to be set again for each
// new instance.
void frmBadgePrintConfirmation::SetParentForm(QWidget* parentForm) { ParentForm = parentForm; }

// Searches the entries in order and returns the first match. An unknown key throws instead of
// giving a null pointer, which is why the callers use the result without a test.
std::shared_ptr<TSPrintJobEntry> frmBadgePrintConfirmation::PrintJob(const QString& key) const
{
    for (const auto& entry : PrintJob_)
        if (keyOf(entry->Id()) == key) return entry;
    throw platform::ComError(5, QStringLiteral("Invalid procedure call or argument"), QStringLiteral("Tessivar"));
}

QString frmBadgePrintConfirmation::GetStatusText(TSPrintStatus status)
{
    switch (status) {
    case typelib::TSPS_Error: return mPublic::GetResourceString(3099);
    case typelib::TSPS_CONFIRM: return mPublic::GetResourceString(3103);
    case typelib::TSPS_SUCCESS: return mPublic::GetResourceString(3101);
    case typelib::TSPS_MAXCOUNTEXCEEDED: return mPublic::GetResourceString(3102);
    case typelib::TSPS_Preview: return mPublic::GetResourceString(3100);
    }
    return {};
}

// Numbers are positions in ImageList1 as filled by the constructor, not values of the status enum;
// an unlisted status gives 0.
int frmBadgePrintConfirmation::GetStatusIcon(TSPrintStatus status)
{
    switch (status) {
    case typelib::TSPS_Error: return 2;
    case typelib::TSPS_CONFIRM: return 3;
    case typelib::TSPS_SUCCESS: return 1;
    case typelib::TSPS_MAXCOUNTEXCEEDED: return 4;
    case typelib::TSPS_Preview: return 5;
    }
    return 0;
}

// Brings the form back to its state before a run. Resetting m_ResultsShown matters most: if it
// stayed true, the next InkoraCallback would return without showing anything. The key sets go too,
// since the same credential may be printed again and must be counted again.
void frmBadgePrintConfirmation::ClearPrintJob()
{
    while (!PrintJob_.empty()) PrintJob_.pop_back();
    lvwPrintStatus->ListItems().Clear();
    m_NeedsConfirmation.clear();
    m_Counted.clear();
    m_Notified.clear();
    m_ResultsShown = false;
    m_Closed = false;
}

// Decides whether a badge may go to the engine. The limit applies when print control is on and the
// maximum is above 0: with a maximum of 3, a count of 2 passes and a count of 3 is over. Refusal
// is recorded in the entry's status, so the badge can still be listed with its reason.
bool frmBadgePrintConfirmation::ApplyPrintCountRule(TSPrintJobEntry& entry)
{
    const bool overLimit = entry.MaxPrintCount() > 0 && entry.PrintControlEnabled()
                           && entry.CurrentPrintCount() >= entry.MaxPrintCount();
    if (!overLimit) return true;
    // The permission is tested first, so an operator without it is refused without being asked.
    // One who has it must still answer Yes.
    if (mPublic::IsPermissionGranted(QStringLiteral("BadgesOverridePrintControl"))
        && ui::MsgBox(mPublic::GetResourceString(3494, QString::number(entry.Id())), ui::vbYesNo,
                      mPublic::GetResourceString(3495)) == ui::vbYes)
        return true;
    entry.setPrintStatus(typelib::TSPS_MAXCOUNTEXCEEDED);
    return false;
}

// The ids -1 and -2 get fixed texts and are not looked up in Users. For an id without a row the
// caller chooses the text: PrintBadges passes one like "(Unknown ID=7)", PrintSingleBadgeEx an
// empty string.
QString frmBadgePrintConfirmation::HolderText(int32_t hostUserId, const QString& unknownPersonText)
{
    if (hostUserId == -1) return mPublic::GetResourceString(532);
    if (hostUserId == -2) return mPublic::GetResourceString(533);
    auto rs = core::DB().Execute(QStringLiteral("select LastName, FirstName from Users where HostUserId = ?"), {hostUserId});
    if (rs.EOF_()) return unknownPersonText;
    return rs.Fields(QStringLiteral("LastName")).toString() + QStringLiteral(", ") + rs.Fields(QStringLiteral("FirstName")).toString();
}

// Builds a new engine for one run, with the host's connections and this form as its parent. The
// callers release it as soon as the print call has returned.
std::shared_ptr<hostapi::cPrint> frmBadgePrintConfirmation::CreateEngine()
{
    auto engine = hostapi::CreateObject<hostapi::cPrint>();
    engine->setNTConnection(core::g_NTConnection);
    engine->setDBConnection(core::g_DBConnection);
    engine->setParent(this);
    return engine;
}

namespace {
// Kept outside the form because the instance is replaced after each showing, while the rule of one
// run at a time has to hold across instances.
bool g_runActive = false;

// One run at a time: the result window of a run is modal inside the engine's call, and a second run
// started from there (a host call, an event) would clear the list the operator is confirming.
class BadgeRun {
public:
    // A refused run is only logged, so the caller has to test started() and leave before it
    // touches the list.
    explicit BadgeRun(const char* name) : started_(!g_runActive)
    {
        if (started_) g_runActive = true;
        else mPublic::WriteTraceLog(QString::fromLatin1(name) + QStringLiteral(": a badge print run is still open; this run is not started"));
    }
    ~BadgeRun()
    {
        // Only the run that raised the flag lowers it. Without the test, a refused inner run would
        // clear it while the outer one is still open.
        if (started_) g_runActive = false;
    }
    bool started() const { return started_; }
    BadgeRun(const BadgeRun&) = delete;
    BadgeRun& operator=(const BadgeRun&) = delete;

private:
    bool started_;
};
} // namespace

bool frmBadgePrintConfirmation::runActive() { return g_runActive; }

// Prints or previews a list of credentials, reading the print control values from the database.
// The whole list is built first and then sent to the engine in one call, so the result window can
// show refused badges beside printed ones.
void frmBadgePrintConfirmation::PrintBadges(const QVector<int32_t>& aCredentialIds, bool Preview)
{
    BadgeRun run("frmBadgePrintConfirmation.PrintBadges");
    if (!run.started()) return;
    core::ErrorFrame frame(QStringLiteral("frmBadgePrintConfirmation.PrintBadges"));
    frame.run([&](core::Step& step) {
        step(1);
        ClearPrintJob();
        step(2);
        QVector<int32_t> printable;
        printable.reserve(aCredentialIds.size());
        step(3);
        for (int32_t id : aCredentialIds) {
            auto rs = core::DB().Execute(
                QStringLiteral("select HostUserId, HostDescription, PrintControlEnable, PrintControlCount,"
                               " PrintControlAttempts, PrintControlMax, PrintControlConfirmation, IsTemplate"
                               " from UserCredentials where CredentialId = ?"),
                {id});
            // An id without a row is left out altogether: it gets no list row, is not printed and
            // causes no error.
            if (rs.EOF_()) continue;
            const int32_t hostUserId = rs.Fields(QStringLiteral("HostUserId")).toInt();
            auto entry = std::make_shared<TSPrintJobEntry>();
            entry->setAssignedTo(HolderText(hostUserId, QStringLiteral("(Unknown ID=%1)").arg(hostUserId)));
            entry->setCallBackParent(nullptr);
            entry->setConfirmationRequired(flagOf(rs.Fields(QStringLiteral("PrintControlConfirmation"))));
            entry->setCurrentPrintCount(smallIntOf(rs.Fields(QStringLiteral("PrintControlCount"))));
            entry->setCurrentPrintAttempts(smallIntOf(rs.Fields(QStringLiteral("PrintControlAttempts"))));
            entry->setDescription(rs.Fields(QStringLiteral("HostDescription")).toString());
            entry->setId(id);
            entry->setMaxPrintCount(smallIntOf(rs.Fields(QStringLiteral("PrintControlMax"))));
            entry->setPrintControlEnabled(flagOf(rs.Fields(QStringLiteral("PrintControlEnable"))));
            // A print starts out as failed and is raised to success or confirmation only when the
            // engine reports its id. A badge the engine leaves out therefore stays an error
            // without further code.
            entry->setPrintStatus(Preview ? typelib::TSPS_Preview : typelib::TSPS_Error);
            rs.Close();
            if (ApplyPrintCountRule(*entry)) printable.append(id);
            // Added whatever the rule answered, so a refused badge appears in the results with its
            // count-exceeded status.
            AddPrintJobEntry(entry);
        }
        step(4);
        // With nothing to print the engine is not started, so the empty report it would have given
        // is made here. The window still opens and shows the refused badges.
        if (printable.isEmpty()) {
            InkoraCallback(QString());
            return;
        }
        step(5);
        auto engine = CreateEngine();
        engine->PrintBadges(printable, Preview ? 1 : 0);
        engine.reset();
    });
}

// Prints or previews one badge from the values the caller passes, not from the stored row, so an
// editor can print what it currently holds. Apart from the holder's name, nothing is read from the
// database before printing.
void frmBadgePrintConfirmation::PrintSingleBadgeEx(
    CredentialEditorCallbacks* Parent, bool PrintControlEnabled, int16_t CurrentPrintCount, int16_t CurrentPrintAttempts,
    int16_t MaxPrintCount, bool ConfirmationRequired, int32_t CredentialId, int32_t HostUserId, const QString& ActiveDate,
    const QString& ExpireDate, bool HostExpireUsed, const QString& Description, int32_t IssueNumber,
    int32_t BadgeTemplateId, const QString& CardStamp, const QString& CardData, const QString& VorkaCode, bool Preview,
    int16_t IssueControlCount, int16_t PrintControlCount)
{
    BadgeRun run("frmBadgePrintConfirmation.PrintSingleBadgeEx");
    if (!run.started()) return;
    core::ErrorFrame frame(QStringLiteral("frmBadgePrintConfirmation.PrintSingleBadgeEx"));
    frame.run([&](core::Step& step) {
        step(1);
        // The editor's window becomes the owner of the result window. It must be set before the
        // results are shown, on the refused path as well.
        ParentForm = Parent ? Parent->hwnd() : nullptr;
        ClearPrintJob();
        step(2);
        const QString holder = HolderText(HostUserId, QString());
        step(3);
        auto entry = std::make_shared<TSPrintJobEntry>();
        entry->setAssignedTo(holder);
        // Makes UpdateCredentialPrintStatus report the outcome and the new counters to this
        // editor. Entries from PrintBadges carry null here and notify nobody.
        entry->setCallBackParent(Parent);
        entry->setConfirmationRequired(ConfirmationRequired);
        entry->setCurrentPrintCount(CurrentPrintCount);
        entry->setCurrentPrintAttempts(CurrentPrintAttempts);
        entry->setDescription(Description);
        entry->setId(CredentialId);
        entry->setMaxPrintCount(MaxPrintCount);
        entry->setPrintControlEnabled(PrintControlEnabled);
        entry->setPrintStatus(Preview ? typelib::TSPS_Preview : typelib::TSPS_Error);
        step(4);
        const bool printable = ApplyPrintCountRule(*entry);
        AddPrintJobEntry(entry);
        step(5);
        // A refused badge goes straight to the result window, since no engine will call back for
        // it.
        if (!printable) {
            ShowPrintResults();
            return;
        }
        auto engine = CreateEngine();
        // The engine takes its arguments by reference, as its interface gives them.
        int32_t credentialId = CredentialId, hostUserId = HostUserId, issueNumber = IssueNumber,
                badgeTemplateId = BadgeTemplateId;
        QString activeDate = ActiveDate, expireDate = ExpireDate, description = Description, cardStamp = CardStamp,
                cardData = CardData, vorkaCode = VorkaCode;
        bool hostExpireUsed = HostExpireUsed;
        int16_t issueControlCount = IssueControlCount, printControlCount = PrintControlCount;
        engine->PrintSingleBadge(credentialId, hostUserId, Preview ? 1 : 0, activeDate, expireDate, hostExpireUsed,
                                 description, issueNumber, badgeTemplateId, cardStamp, cardData, vorkaCode,
                                 issueControlCount, printControlCount);
        engine.reset();
    });
}

// Adds the list row and the entry together, which keeps every row resolvable through PrintJob. The
// text is the status at this moment; ShowPrintResults refreshes it once the outcome is known.
void frmBadgePrintConfirmation::AddPrintJobEntry(std::shared_ptr<TSPrintJobEntry> Entry)
{
    const QString key = keyOf(Entry->Id());
    controls::ListItem row = lvwPrintStatus->ListItems().Add(0, key, GetStatusText(Entry->PrintStatus()));
    row.setSubItems(1, QString::number(Entry->Id()));
    row.setSubItems(2, Entry->Description());
    row.setSubItems(3, Entry->AssignedTo());
    // Moved last, because Entry is empty afterwards and the lines above still read it.
    PrintJob_.push_back(std::move(Entry));
}

// Receives the printed ids as a comma-separated list, updates the matching entries and opens the
// result window. It returns only after that window has closed, so the engine's print call waits
// for the operator.
void frmBadgePrintConfirmation::InkoraCallback(const QString& sIDs)
{
    core::ErrorFrame frame(QStringLiteral("frmBadgePrintConfirmation.InkoraCallback"));
    frame.run([&](core::Step& step) {
        step(1);
        // The engine reports once per run; a second report would open a second result window inside the first.
        if (m_ResultsShown) {
            mPublic::WriteTraceLog(QStringLiteral("frmBadgePrintConfirmation.InkoraCallback: the run's result was already shown"));
            return;
        }
        // An empty list leaves the statuses as they were set at the start of the run.
        if (!sIDs.isEmpty()) {
            QSet<int32_t> printed;
            for (const QString& part : sIDs.split(QLatin1Char(','))) {
                bool ok = false;
                const int32_t id = part.trimmed().toInt(&ok);
                // Spaces around a number are accepted, so "12, 15" gives 12 and 15, but "12,,15"
                // or a trailing comma throws. All ids are parsed before an entry is changed, so a
                // bad list alters no status.
                if (!ok) throw platform::ComError(platform::errnum::TypeMismatch, QStringLiteral("Type mismatch"),
                                                  QStringLiteral("Tessivar"));
                printed.insert(id);
            }
            for (const auto& entry : PrintJob_) {
                if (entry->PrintStatus() == typelib::TSPS_MAXCOUNTEXCEEDED || !printed.contains(entry->Id())) continue;
                // A printed badge needs the operator's word only when confirmation is required and
                // print control is on; otherwise it counts as a success at once.
                entry->setPrintStatus(entry->ConfirmationRequired() && entry->PrintControlEnabled() ? typelib::TSPS_CONFIRM
                                                                                                     : typelib::TSPS_SUCCESS);
            }
        }
        step(2);
        ShowPrintResults();
    });
}

// Refreshes the rows from the entries, arranges the window with or without the question, and
// blocks in the modal loop until the operator closes it. The counters are written by the close
// handlers, not here.
void frmBadgePrintConfirmation::ShowPrintResults()
{
    m_ResultsShown = true;
    auto& rows = lvwPrintStatus->ListItems();
    // Only badges the engine printed and that await confirmation are asked about; refused and unprinted
    // badges keep their status, so a tick can never count them as printed.
    m_NeedsConfirmation.clear();
    // List rows are numbered from 1, so the loop includes Count().
    for (int i = 1; i <= rows.Count(); ++i) {
        controls::ListItem row = rows.Item(i);
        const auto entry = PrintJob(QStringLiteral("K") + row.SubItems(1));
        row.setSmallIcon(GetStatusIcon(entry->PrintStatus()));
        row.setText(GetStatusText(entry->PrintStatus()));
        if (entry->PrintStatus() == typelib::TSPS_CONFIRM && entry->ConfirmationRequired() && entry->PrintControlEnabled())
            m_NeedsConfirmation.insert(row.Key());
    }
    if (!m_NeedsConfirmation.isEmpty()) {
        lvwPrintStatus->setCheckboxes(true);
        for (int i = 1; i <= rows.Count(); ++i) {
            controls::ListItem row = rows.Item(i);
            row.setCheckable(m_NeedsConfirmation.contains(row.Key()));
            // Ticks start off, so a badge is counted as printed only if the operator marks it.
            row.setChecked(false);
        }
        lblConfirm->setVisible(true);
        lvwPrintStatus->Move(120, kListTop, 6840, kListHeight);
    } else {
        lvwPrintStatus->setCheckboxes(false);
        lblConfirm->setVisible(false);
        lvwPrintStatus->Move(120, kLabelTop, 6840, kListHeight + kLabelHeight);
    }
    // Raised for as long as the window is open; Form_Unload lowers it again.
    core::AppBusy = true;
    // Called for its side effect: it forces the native window to exist, so that setOwner has one
    // to work on before the dialog is shown.
    winId();
    platform::window::setOwner(this, ParentForm);
    ui::ShowModal(this);
    // The window has closed (or its modal loop ended): it unloads, which clears AppBusy.
    if (s_instance == this) Unload();
}

void frmBadgePrintConfirmation::OKButton_Click() { TryClose(); }

// Escape reaches a QDialog through reject, so it takes the same path as the button and cannot skip
// the update.
void frmBadgePrintConfirmation::reject() { TryClose(); }

void frmBadgePrintConfirmation::closeEvent(QCloseEvent* event)
{
    // The event is always refused, and the dialog ends through done() in TryClose instead. If the
    // update fails or the operator answers No, the window therefore stays open.
    event->ignore();
    if (!m_Closed) TryClose();
}

// The single way out for the button, Escape and the close box. A false answer from the update
// leaves the window open for another try.
void frmBadgePrintConfirmation::TryClose()
{
    if (m_Closed) return;
    if (!UpdateCredentialPrintStatus()) return;
    // Set before done(), so a close request that arrives while the dialog is ending returns at
    // once.
    m_Closed = true;
    done(QDialog::Accepted);
}

namespace {
// TSPS_CONFIRM has no code of its own and would give 0. Entries with that status are settled as
// success or error before they are logged.
int32_t eventCodeOf(TSPrintStatus status)
{
    switch (status) {
    case typelib::TSPS_SUCCESS: return BadgePrintEventCode::Printed;
    case typelib::TSPS_Error:
    case typelib::TSPS_MAXCOUNTEXCEEDED: return BadgePrintEventCode::NotPrinted;
    case typelib::TSPS_Preview: return BadgePrintEventCode::Previewed;
    default: return 0;
    }
}
} // namespace

// Settles the open confirmations, then logs, counts and reports each entry. It can run more than
// once for the same window: m_Counted and m_Notified remember what is finished, and false means
// the window must stay open.
bool frmBadgePrintConfirmation::UpdateCredentialPrintStatus()
{
    core::ErrorFrame frame(QStringLiteral("frmBadgePrintConfirmation.UpdateCredentialPrintStatus"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        auto& rows = lvwPrintStatus->ListItems();
        int checkedCount = 0;
        for (int i = 1; i <= rows.Count(); ++i) {
            controls::ListItem row = rows.Item(i);
            // Rows already counted keep their status, so changing a tick after a partial failure
            // cannot contradict what was stored.
            if (!m_NeedsConfirmation.contains(row.Key()) || m_Counted.contains(row.Key())) continue;
            const auto entry = PrintJob(row.Key());
            // Statuses are written before the question below. After a No they are worked out again
            // from the ticks on the next close, because rows are chosen by m_NeedsConfirmation and
            // not by status.
            entry->setPrintStatus(row.Checked() ? typelib::TSPS_SUCCESS : typelib::TSPS_Error);
            if (row.Checked()) ++checkedCount;
        }
        step(2);
        bool pending = false;
        for (const QString& key : m_NeedsConfirmation) pending = pending || !m_Counted.contains(key);
        // Asked only when confirmations are open and none is ticked. With three badges waiting and
        // one ticked, the other two become errors without a question.
        if (pending && checkedCount == 0
            && ui::MsgBox(mPublic::GetResourceString(3496), ui::vbYesNo, mPublic::GetResourceString(3495)) == ui::vbNo)
            return false;
        step(3);
        for (const auto& entry : PrintJob_) {
            const QString key = keyOf(entry->Id());
            // A close that failed part-way logs and counts again only what it had not handled.
            if (!m_Counted.contains(key)) {
                core::Host().LogEvent(QStringLiteral("Print"), QStringLiteral("Badge"), entry->Id(),
                                      QString::number(entry->Id()) + QStringLiteral(": ") + entry->AssignedTo(),
                                      eventCodeOf(entry->PrintStatus()));
                UpdateDB(*entry);
                m_Counted.insert(key);
            }
            // Comes after UpdateDB, so the editor receives the raised counters. It has its own set
            // because a callback that throws leaves the badge counted but not notified, and the
            // next close then repeats the callback alone.
            if (entry->CallBackParent() && !m_Notified.contains(key)) {
                entry->CallBackParent()->TSPrintObjectCallback(entry->Id(), entry->PrintStatus() == typelib::TSPS_SUCCESS,
                                                               entry->CurrentPrintCount(), entry->CurrentPrintAttempts());
                m_Notified.insert(key);
            }
        }
        step(4);
        return true;
    });
}

// Raises the counters by outcome and stores them. From count 4 and attempts 6, a success gives 5
// and 7, an error or refusal 4 and 7, and a preview leaves 4 and 6.
void frmBadgePrintConfirmation::UpdateDB(TSPrintJobEntry& entry)
{
    core::ErrorFrame frame(QStringLiteral("frmBadgePrintConfirmation.UpdateDB"));
    frame.run([&](core::Step& step) {
        step(1);
        // Added up in 32 bits, so 32767 + 1 becomes 32768 and is caught by the check below instead
        // of wrapping to a negative number.
        const int32_t count = entry.CurrentPrintCount() + (entry.PrintStatus() == typelib::TSPS_SUCCESS ? 1 : 0);
        const int32_t attempts = entry.CurrentPrintAttempts() + (entry.PrintStatus() == typelib::TSPS_Preview ? 0 : 1);
        // The counters are 16-bit: a count past 32767 is not written.
        if (count > 32767 || attempts > 32767)
            throw platform::ComError(6, QStringLiteral("Overflow"), QStringLiteral("Tessivar"));
        step(2);
        // Rows of credential templates are excluded, so printing one leaves its stored counters
        // alone. The values are absolute, taken from the entry and not from the row's present
        // content.
        core::DB().Execute(QStringLiteral("update UserCredentials set PrintControlCount = ?, PrintControlAttempts = ?"
                                          " where IsTemplate = 0 and CredentialId = ?"),
                           {count, attempts, entry.Id()});
        step(3);
        // The entry changes only after the update has gone through, so a failed write leaves the
        // old counters as the base for another try. The range check makes the narrowing lossless.
        entry.setCurrentPrintCount(static_cast<int16_t>(count));
        entry.setCurrentPrintAttempts(static_cast<int16_t>(attempts));
    });
}
