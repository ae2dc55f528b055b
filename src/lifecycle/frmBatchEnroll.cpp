/*
 * Makes a typed number of card credentials from one template in a modeless window and lists the
 * outcome of each card. An automatic run counts the card data up from a start value and loops over
 * the cards in database transactions; a manual run has no loop and handles one card per reader
 * event. Both share m_Running, m_Goal and the record and error counters, and both end in
 * StopProcess, which refreshes the schedule, calls the parent back and shows the summary. While a
 * transaction is open, m_Batching sends result lines to m_Pending, and CommitPendingCards shows
 * them after the commit.
 */
#include "lifecycle/frmBatchEnroll.h"

#include "core/AppState.h"
#include "core/Customization.h"
#include "core/ErrorFrame.h"
#include "core/FormUtils.h"
#include "core/HostAccess.h"
#include "core/NameLookups.h"
#include "core/Permissions.h"
#include "core/Preferences.h"
#include "core/Reports.h"
#include "credentialops/CredentialFromTemplate.h"
#include "credentialops/CredentialPickers.h"
#include "hostapi/CardFormats.h"
#include "hostapi/EnrollmentStation.h"
#include "hostapi/OutsideObjects.h"
#include "hostapi/Parent.h"
#include "lifecycle/DialogLayout.h"
#include "platform/controls/ListView.h"
#include "platform/controls/StatusBar.h"
#include "platform/ui/Ui.h"
#include "platform/window/Window.h"
#include "typelib/DetailLogger.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <optional>

namespace {

using lifecycle::place;

constexpr int16_t kCardOnly = 2;   // the credential type this window makes: card only
// The two modes are also the indexes of their buttons in Option1, so the order in which the
// constructor fills that array must match.
constexpr int16_t kAutoMode = 0;
constexpr int16_t kManualMode = 1;
constexpr int32_t kHelpContext = 44;
constexpr int32_t kBatchEnrollStartEvent = 1099;
constexpr int kCodeBufferLength = 16;

QString text(int32_t id, const QString& s1 = {}) { return mPublic::GetResourceString(id, s1); }

[[noreturn]] void typeMismatch()
{
    throw platform::ComError(13, QStringLiteral("Type mismatch"), QStringLiteral("Tessivar"));
}

// Accepts the plain characters 0 to 9 and refuses an empty string. NextCardData relies on both: it
// adds 1 to a character's code to get the next digit.
bool allDigits(const QString& s)
{
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// The number box read as a 16-bit integer: empty or not a number is a type mismatch.
int16_t goalOf(const QString& typed)
{
    const QString t = core::TrimSpaces(typed);
    bool ok = false;
    const int value = t.toInt(&ok);
    if (!ok) typeMismatch();
    // Checked before the cast, which would wrap silently: 40000 would become -25536.
    if (value < -32768 || value > 32767)
        throw platform::ComError(6, QStringLiteral("Overflow"), QStringLiteral("Tessivar"));
    return int16_t(value);
}

} // namespace

frmBatchEnroll& frmBatchEnroll::instance()
{
    if (!s_instance) s_instance = new frmBatchEnroll;
    return *s_instance;
}

bool frmBatchEnroll::isLoaded() { return !s_instance.isNull(); }

void frmBatchEnroll::Unload() { lifecycle::unloadShared(s_instance, &frmBatchEnroll::Form_Unload); }

frmBatchEnroll::frmBatchEnroll() : QDialog(nullptr, lifecycle::kFixedDialogFlags)
{
    platform::window::useDesignFont(this);
    setObjectName(QStringLiteral("frmBatchEnroll"));
    setWindowTitle(QStringLiteral("Batch Enroll Card Credential"));
    setModal(false);
    // The design sizes are in twips, 1440 to the inch, so the window is 5 inches wide and about
    // 5.3 high; at 96 dots per inch that is 480 by 512 pixels.
    setFixedSize(platform::window::twipsToPixelsX(7200), platform::window::twipsToPixelsY(7680));

    auto label = [this](const char* name, const QString& caption, int left, int top, int width) {
        auto* l = new QLabel(caption, this);
        l->setObjectName(QString::fromLatin1(name));
        place(l, left, top, width, 255);
        return l;
    };
    lblNumberOfRecords = label("lblNumberOfRecords", QStringLiteral("1. Number of cards to enroll:"), 120, 180, 2880);
    txtNumberOfRecords = new QLineEdit(QStringLiteral("1"), this);
    txtNumberOfRecords->setObjectName(QStringLiteral("txtNumberOfRecords"));
    // Four characters keep a typed count at 9999 or less, well inside the 16-bit range that goalOf
    // checks.
    txtNumberOfRecords->setMaxLength(4);
    place(txtNumberOfRecords, 3120, 120, 900, 315);
    lblIDF2Only = label("lblIDF2Only", QStringLiteral("(IDF 2 only)"), 4140, 180, 1500);

    lblTemplate = label("lblTemplate", QStringLiteral("2. Credential Template (IDF2):"), 120, 600, 2880);
    cmbIDFTemplates = new QComboBox(this);
    cmbIDFTemplates->setObjectName(QStringLiteral("cmbIDFTemplates"));
    place(cmbIDFTemplates, 3120, 540, 3840, 315);

    lblType = label("lblType", QStringLiteral("3. Type of batch enroll to perform:"), 120, 1020, 2880);
    Option1[0] = new QRadioButton(QStringLiteral("Auto Enroll"), this);
    Option1[0]->setObjectName(QStringLiteral("Option1_0"));
    place(Option1[0], 3120, 1000, 1800, 300);
    Option1[1] = new QRadioButton(QStringLiteral("Manual Enroll"), this);
    Option1[1]->setObjectName(QStringLiteral("Option1_1"));
    place(Option1[1], 5040, 1000, 1920, 300);

    lblCardFormat = label("lblCardFormat", QStringLiteral("Select Card Format:"), 480, 1440, 2520);
    cmbCardFormat = new QComboBox(this);
    cmbCardFormat->setObjectName(QStringLiteral("cmbCardFormat"));
    place(cmbCardFormat, 3120, 1380, 3840, 315);
    lblStartingCardNumber = label("lblStartingCardNumber", QStringLiteral("Enter Starting Card Data Number:"), 480, 1860, 2520);
    txtStartingCardNumber = new QLineEdit(this);
    txtStartingCardNumber->setObjectName(QStringLiteral("txtStartingCardNumber"));
    place(txtStartingCardNumber, 3120, 1800, 2400, 315);

    lblStationStatus = label("lblStationStatus", QStringLiteral("Station Status:"), 480, 2280, 2520);
    EnrollmentStation1 = hostapi::CreateObject<hostapi::EnrollmentStation>();
    // A station without a widget leaves this place empty; its events are connected below all the
    // same.
    if (QWidget* station = EnrollmentStation1->widget()) {
        station->setParent(this);
        station->setObjectName(QStringLiteral("EnrollmentStation1"));
        place(station, 3120, 2220, 3840, 315);
    }

    lblStart = label("lblStart", QStringLiteral("4. Start Enrollment:"), 120, 2760, 2880);
    cmdStartStop = new QPushButton(this);
    cmdStartStop->setObjectName(QStringLiteral("cmdStartStop"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in one of the
    // number boxes would then press one. None of the three buttons here takes part in that.
    cmdStartStop->setAutoDefault(false);
    place(cmdStartStop, 3120, 2680, 1575, 375);

    lvlog = new controls::ListView(this);
    lvlog->setObjectName(QStringLiteral("lvlog"));
    lvlog->setView(controls::lvwReport);
    lvlog->setFullRowSelect(true);
    lvlog->setHideSelection(false);
    lvlog->ColumnHeaders().Add(0, QString(), QStringLiteral("description"), 6600);
    place(lvlog, 120, 3240, 6840, 3120);

    Command1 = new QPushButton(QStringLiteral("&Help"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setAutoDefault(false);
    place(Command1, 4080, 6480, 1335, 375);
    CancelButton = new QPushButton(QStringLiteral("Close"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setAutoDefault(false);
    place(CancelButton, 5625, 6480, 1335, 375);

    StatusBar1 = new controls::StatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setAlign(controls::vbAlignBottom);
    // The order of adding matters: DisplayRecordProgress addresses the panels by position, 1 for
    // records, 2 for errors and 3 for the status text.
    StatusBar1->Panels().Add(0, QString(), QStringLiteral("Records: 0")).setWidth(1800);
    StatusBar1->Panels().Add(0, QString(), QStringLiteral("Errors: 0")).setWidth(1800);
    StatusBar1->Panels().Add(0, QString(), QStringLiteral("Status: ")).setAutoSize(controls::sbrSpring);

    Customization = new core::ScreenCustomization(this, QStringLiteral("frmBatchEnroll"), core::CustomizationFormId::frmBatchEnroll);
    for (QLabel* l : {lblNumberOfRecords, lblIDF2Only, lblTemplate, lblType, lblCardFormat, lblStartingCardNumber,
                      lblStationStatus, lblStart})
        Customization->addLabel(l);
    Customization->addControl(txtNumberOfRecords);
    Customization->addControl(cmbIDFTemplates, true);
    Customization->addControl(cmbCardFormat, true);
    Customization->addControl(txtStartingCardNumber);
    Customization->addControl(Option1[0]);
    Customization->addControl(Option1[1]);
    Customization->addControl(lvlog);
    Customization->addControl(cmdStartStop);
    Customization->addControl(Command1);
    Customization->addControl(CancelButton);
    Customization->setCancelButton(CancelButton);

    // Both number boxes send their key presses through eventFilter, which drops characters that
    // are not digits.
    txtNumberOfRecords->installEventFilter(this);
    txtStartingCardNumber->installEventFilter(this);
    connect(Option1[0], &QRadioButton::clicked, this, [this]() { Option1_Click(kAutoMode); });
    connect(Option1[1], &QRadioButton::clicked, this, [this]() { Option1_Click(kManualMode); });
    connect(cmdStartStop, &QPushButton::clicked, this, [this]() { cmdStartStop_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this]() { Command1_Click(); });
    connect(CancelButton, &QPushButton::clicked, this, [this]() { CancelButton_Click(); });
    connect(EnrollmentStation1.get(), &hostapi::EnrollmentStation::CardData, this,
            [this](const QString& code) { EnrollmentStation1_CardData(code); });
    connect(EnrollmentStation1.get(), &hostapi::EnrollmentStation::PortAddressChanged, this,
            [this](int16_t port) { EnrollmentStation1_PortAddressChanged(port); });
}

// Form_Load takes the owner window from this parent and StopProcess reports the record count to
// it. A parent set after the first showing still gets that report, but the owner window stays the
// one found at loading.
void frmBatchEnroll::setParent(hostapi::Parent* Parent) { m_Parent = Parent; }

bool frmBatchEnroll::BatchEnrollAllowed()
{
    core::ErrorFrame frame(QStringLiteral("frmBatchEnroll.BatchEnrollAllowed"));
    // The false passed to run is the answer when the check itself fails with an error, so the
    // window then stays closed to the operator.
    return frame.run(false, [&](core::Step&) { return core::Host().PermissionGranted(10, kBatchEnrollPermission); });
}

void frmBatchEnroll::mnuBatchEnroll_Click(hostapi::Parent* Parent)
{
    if (!BatchEnrollAllowed()) return;
    frmBatchEnroll& window = instance();
    // Set before the showing, because the first showing runs Form_Load, which reads the parent's
    // window handle.
    window.setParent(Parent);
    window.ShowModeless();
}

void frmBatchEnroll::ShowModeless()
{
    // The "loaded" mark is a dynamic property of this window object, so it goes when the window is
    // destroyed and a new instance loads afresh. Showing a window that is already loaded just
    // brings it forward, with its inputs, log and any run untouched.
    const bool firstShowing = !property("loaded").toBool();
    if (firstShowing) {
        // Marked before loading, so a load that reports an error is not repeated at the next
        // showing.
        setProperty("loaded", true);
        Form_Load();
    }
    show();
    // Centred at the first showing alone; later calls leave the window where the operator moved
    // it.
    if (firstShowing) lifecycle::centre(this);
    raise();
    activateWindow();
}

void frmBatchEnroll::Form_Load()
{
    core::ErrorFrame frame(QStringLiteral("frmBatchEnroll.Form_Load"));
    frame.run([&](core::Step& step) {
        step(1);
        Customization->LoadCustomResources(core::CustomizationFormId::frmBatchEnroll);
        step(2);
        winId();   // the window exists, so that its owner can be set
        // Kept so that Form_Unload can put the earlier owner back.
        m_PreviousOwner = platform::window::ownerOf(this);
        if (m_Parent && m_Parent->hwnd()) platform::window::setOwner(this, m_Parent->hwnd());
        step(3);
        mPublic::InitCardFormatCombo(*cmbCardFormat);
        mPublic::SelectComboItemByDataOrNone(*cmbCardFormat, 1);
        step(4);
        LoadIDF2TemplateCombo();
        step(5);
        Option1[kAutoMode]->setChecked(true);
        // setChecked does not emit clicked, so the handler is called directly to bring the reader
        // and the two automatic-mode boxes into line with the chosen button.
        Option1_Click(kAutoMode);
        cmdStartStop->setText(text(230));
        DisplayRecordProgress(text(240), true);
    });
}

void frmBatchEnroll::Form_Unload()
{
    Customization->ReleaseLocalizer();
    // An error while closing the port is swallowed so that the owner is still restored below.
    core::IgnoreErrors([this] { EnrollmentStation1->ClosePort(); });
    m_ReaderOpened = false;
    if (isWindow()) platform::window::setOwner(this, m_PreviousOwner);
}

void frmBatchEnroll::LoadIDF2TemplateCombo()
{
    core::ErrorFrame frame(QStringLiteral("frmBatchEnroll.LoadIDF2TemplateCombo"));
    frame.run([&](core::Step& step) {
        step(1);
        cmbIDFTemplates->clear();
        QVector<int32_t> ids;
        // These are the templates the operator has permission for; the query below returns every
        // template of the right kind, and each row is checked against this list.
        core::Host().PermissionsGranted(hostapi::HostObjectListType::CredentialTemplates, ids);
        step(2);
        auto rs = core::DB().Execute(QStringLiteral("select CredentialId, HostDescription from usercredentials"
                                                    " where istemplate = 1 and IDF = 2 order by lower(Hostdescription)"));
        step(3);
        while (!rs.EOF_()) {
            const int32_t id = rs.Fields(0).toInt();
            // The credential id travels as the item's data, which is where chosenTemplate reads
            // it.
            if (mPublic::IsIDAllowed(id, ids)) cmbIDFTemplates->addItem(rs.Fields(1).toString(), id);
            rs.MoveNext();
        }
        rs.Close();
        step(4);
        // With no permitted template the box has no selection, and cmdStartStop_Click then refuses
        // to start a run.
        if (cmbIDFTemplates->count() > 0) cmbIDFTemplates->setCurrentIndex(0);
    });
}

int32_t frmBatchEnroll::chosenTemplate() const
{
    // 0 stands for no selection. A run cannot begin in that state, because the Start button tests
    // the selection first.
    return cmbIDFTemplates->currentIndex() < 0 ? 0 : cmbIDFTemplates->currentData().toInt();
}

void frmBatchEnroll::Option1_Click(int Index)
{
    core::ErrorFrame frame(QStringLiteral("frmBatchEnroll.Option1_Click"));
    frame.run([&](core::Step& step) {
        if (Index == kManualMode) {
            step(1);
            int16_t port = mPublic::GetEnrollmentStationPortAddress();
            // With no positive port number nothing is opened and m_ReaderOpened stays as it was,
            // so switching back to automatic has no port to close on that account.
            if (port > 0) {
                step(2);
                EnrollmentStation1->OpenPort(port);
                m_ReaderOpened = true;
            }
            // The format and the start number feed the automatic run alone; in a manual run the
            // code comes from the reader.
            cmbCardFormat->setEnabled(false);
            txtStartingCardNumber->setEnabled(false);
        } else {
            step(3);
            if (m_ReaderOpened) {
                // Cleared before the call, so a close that fails is not tried again at the next
                // click.
                m_ReaderOpened = false;
                EnrollmentStation1->ClosePort();
            }
            cmbCardFormat->setEnabled(true);
            txtStartingCardNumber->setEnabled(true);
        }
    });
}

void frmBatchEnroll::cmdStartStop_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmBatchEnroll.cmdStartStop_Click"));
    bool startAuto = false;
    frame.run([&](core::Step& step) {
        step(1);
        // During a run the button only stops it.
        if (m_Running) {
            ConfirmStop();
            return;
        }
        step(2);
        if (cmbIDFTemplates->currentIndex() < 0) {
            ui::MsgBox(text(1228), ui::vbInformation, text(231));
            return;
        }
        const bool manual = Option1[kManualMode]->isChecked();
        // Just the automatic run needs a start value, since it derives each later card from the
        // one before.
        if (!manual && txtStartingCardNumber->text().isEmpty()) {
            ui::MsgBox(text(1229), ui::vbInformation, text(231));
            return;
        }
        step(3);
        // Read before m_Running is set: an empty, non-numeric or too large count raises its error
        // here and no run has begun.
        m_Goal = goalOf(txtNumberOfRecords->text());
        m_Running = true;
        // The mode is fixed at the start. The reader event tests this flag, not the option
        // buttons, which can still be clicked during a run.
        m_ManualRun = manual;
        cmdStartStop->setText(text(229));
        step(4);
        core::Host().LogEvent(text(230), text(231), 0, QString(), kBatchEnrollStartEvent);
        step(5);
        if (!manual) {
            DisplayRecordProgress(text(232), true);
            startAuto = true;
        } else {
            // Nothing more happens in this click for a manual run; from here on
            // EnrollmentStation1_CardData does the work as cards are read.
            DisplayRecordProgress(text(233), true);
        }
    });
    // The loop runs outside the click's frame, so that its own frame reports its errors.
    if (startAuto) StartAutomaticEnrollment();
}

bool frmBatchEnroll::ConfirmStop()
{
    // The result means "no run is in progress now": true when there was none or the operator
    // agreed to stop, false when the operator chose to go on. CancelButton_Click must keep the
    // window open on false.
    if (!m_Running) return true;
    if (ui::MsgBox(text(2037), ui::vbYesNo | ui::vbQuestion, core::ProductBoxTitle) != ui::vbYes) return false;
    StopProcess();
    return true;
}

void frmBatchEnroll::StartAutomaticEnrollment()
{
    core::ErrorFrame frame(QStringLiteral("frmBatchEnroll.StartAutomaticEnrollment"));
    // Events are let through between batches, and a Close among them can destroy this window while
    // the function is still on the stack. The guarded pointer tells whether members may still be
    // touched.
    QPointer<frmBatchEnroll> self(this);
    frame.run([&](core::Step& step) {
        step(1);
        // Template, format and start value are read once, so changing the boxes during the run
        // does not affect its later cards.
        m_TemplateId = chosenTemplate();
        m_Format = int16_t(cmbCardFormat->currentIndex() < 0 ? 0 : cmbCardFormat->currentData().toInt());
        m_CardData = txtStartingCardNumber->text();
        m_Library = hostapi::CreateObject<hostapi::Lumet32>();
        step(2);
        // The start value is split once; each later card is computed from the prefix and the
        // number kept in the members.
        ParseCardDataString(m_CardData, m_Prefix, m_Number);
        step(3);
        // The cards go in batches of one transaction each; nothing is shown while one is open, and
        // whatever ends the loop commits the cards made so far first. The error reports of a batch's
        // cards are held with its lines and shown once its transaction has ended (declared before the
        // commit below, so that they come after it).
        std::optional<core::HeldReports> held;
        // Covers the early returns and errors. After an ordinary commit m_Batching is already
        // false and this does nothing.
        core::OnExit commitFirst([&] {
            if (self && m_Batching) CommitPendingCards();
        });
        int cardsInBatch = 0;
        QElapsedTimer sinceCommit;
        while (m_Running && m_RecordCount < m_Goal) {
            if (!m_Batching) {
                held.emplace();
                core::DB().BeginTrans();
                m_HeldTrace.emplace();
                m_Batching = true;
                // The copier and the cached line text belong to one batch and are made anew with
                // the next, so a later batch does not work from what an earlier one read.
                m_Copier.emplace(m_TemplateId);
                m_CreatedText.reset();
                cardsInBatch = 0;
                sinceCommit.start();
            }
            // False means that an error was already reported for this card. Leaving here commits
            // the earlier cards of the batch through commitFirst, and the run is then ended below.
            if (!AutoEnrollNextCard()) return;
            ++cardsInBatch;
            // A batch ends at whichever comes first: enough cards, enough time since it began, or
            // the goal. With a goal of 3 the third card closes the batch, however small it is.
            if (cardsInBatch < s_CardsPerCommit && sinceCommit.elapsed() < CommitIntervalMs && m_RecordCount < m_Goal) continue;
            const bool committed = CommitPendingCards();
            // Shows the error reports held back during the batch, now that its transaction has
            // ended.
            held.reset();
            if (!committed) return;
            // Lets Stop, Close and the other windows through between two batches.
            if (s_PumpEvents) s_PumpEvents();
            else QCoreApplication::processEvents();
            // The window was destroyed by one of those events; no member may be used any more.
            if (!self) return;
        }
    });
    // Every way out of the loop ends the run alike, also an error: the schedule is refreshed and the
    // summary shown (a Stop or a close in between has done so already).
    if (self) StopProcess();
}

bool frmBatchEnroll::AutoEnrollNextCard()
{
    core::ErrorFrame frame(QStringLiteral("frmBatchEnroll.StartAutomaticEnrollment"));
    // The card has its own frame, so an error is reported here and comes back to the loop as false
    // instead of ending the loop with an exception.
    return frame.run([&](core::Step& step) {
        step(3);
        EnrollAutoCard();
        step(5);
        QString nextNumber;
        // Advanced after enrolling, so the first card uses the start value exactly as typed. From
        // "A-007" the first card gets "A-007" and the second "A-8".
        m_CardData = NextCardData(m_Prefix, m_Number, nextNumber);
        m_Number = nextNumber;
        step(6);
        // Counts cards handled, not credentials made: EnrollAutoCard returns normally after
        // logging a duplicate or a missing code. A goal of 10 with 3 duplicates gives 7
        // credentials and 3 errors.
        ++m_RecordCount;
    });
}

void frmBatchEnroll::EnrollAutoCard()
{
    // The library writes the code into this blank-filled buffer of fixed length, and the blanks
    // left at its end are cut off below.
    QByteArray buffer(kCodeBufferLength, ' ');
    if (!m_Library) m_Library = hostapi::CreateObject<hostapi::Lumet32>();
    if (m_Library->lmt_GenerateVorkaCode(m_Format, buffer, m_CardData.toLatin1()) != 0) {
        // A card without its code makes no credential.
        LogEnrollError(text(245), m_CardData, QString());
        return;
    }
    QString code = QString::fromLatin1(buffer.left(kCodeBufferLength));
    while (code.endsWith(QLatin1Char(' '))) code.chop(1);
    auto support = core::CredentialSupportObject();
    // Any existing card-only user of this code makes the card a duplicate; it is logged and
    // skipped, and the run goes on with the next number.
    if (support->CountVorkaCodeUsers(0, kCardOnly, core::TrimSpaces(code)) != 0) {
        LogEnrollError(text(246), m_CardData, code);
        return;
    }
    // Inside a batch the copier made for it is used; without one, the general function makes the
    // credential from the same template.
    const int32_t newId = m_Copier ? m_Copier->Add(code, m_CardData, QString())
                                   : mPublic::AutoAddCredentialFromIDF2Template(m_TemplateId, code, m_CardData, QString());
    if (newId > 0) {
        // Passing the code asks for the CredentialStored report, which showLine sends once the
        // card is committed. The manual path passes none.
        LogSuccessfulCredentialCreation(m_TemplateId, newId, &code);
    } else {
        LogEnrollError(text(247), QString(), QString());
    }
}

void frmBatchEnroll::ParseCardDataString(const QString& CardData, QString& Prefix, QString& Number)
{
    // Splits at the last dash, so earlier dashes stay in the prefix: "12-34-0099" gives "12-34"
    // and "0099". Without a dash the whole text is the number.
    const qsizetype dash = CardData.lastIndexOf(QLatin1Char('-'));
    if (dash < 0) {
        Prefix.clear();
        Number = CardData;
    } else {
        Prefix = CardData.left(dash);
        Number = CardData.mid(dash + 1);
    }
}

QString frmBatchEnroll::NextCardData(const QString& Prefix, const QString& Number, QString& NextNumber)
{
    // Tested before any digit is changed; an empty number, as left by a start value ending in a
    // dash, raises the type mismatch too.
    if (!allDigits(Number)) typeMismatch();
    // Adds 1 on the text itself, digit by digit from the right, so the number may be longer than
    // any integer type holds. A 9 becomes 0 and carries on to the left; the first other digit
    // takes the carry and ends the loop: "199" becomes "200".
    QString digits = Number;
    qsizetype i = digits.size() - 1;
    for (; i >= 0; --i) {
        if (digits[i] == QLatin1Char('9')) {
            digits[i] = QLatin1Char('0');
        } else {
            digits[i] = QChar(digits[i].unicode() + 1);
            break;
        }
    }
    // The carry ran off the left end, as when "999" has become "000", so a 1 goes in front:
    // "1000".
    if (i < 0) digits.prepend(QLatin1Char('1'));
    // Leading zeros are dropped, so "0099" is followed by "100" and not "0100". The bound keeps at
    // least the last digit.
    qsizetype lead = 0;
    while (lead < digits.size() - 1 && digits[lead] == QLatin1Char('0')) ++lead;
    NextNumber = digits.mid(lead);
    return Prefix.isEmpty() ? NextNumber : Prefix + QLatin1Char('-') + NextNumber;
}

void frmBatchEnroll::EnrollmentStation1_CardData(const QString& Text)
{
    core::ErrorFrame frame(QStringLiteral("frmBatchEnroll.EnrollmentStation1_CardData"));
    frame.run([&](core::Step& step) {
        step(1);
        // The reader can deliver cards whenever its port is open; those that arrive outside a
        // manual run are ignored without a line.
        if (cmbIDFTemplates->currentIndex() < 0 || !m_Running || !m_ManualRun) return;
        step(2);
        const QString code = core::TrimSpaces(Text);
        const int32_t templateId = chosenTemplate();
        step(3);
        if (core::CredentialSupportObject()->CountVorkaCodeUsers(0, kCardOnly, code) != 0) {
            LogEnrollError(text(237), QString(), code);
        } else {
            step(4);
            // No transaction is opened here and m_Batching is false, so the result line of this
            // card is shown at once.
            const int32_t newId = mPublic::AutoAddCredentialFromIDF2Template(templateId, code, QString(), QString());
            if (newId > 0) LogSuccessfulCredentialCreation(templateId, newId);
            else LogEnrollError(text(238), QString(), QString());
        }
        step(5);
        // Raised after the card's result line, so it is the call below that can reach the goal.
        // With a goal of 2, the second card's result is shown at count 1, then the progress line
        // at count 2 ends the run.
        ++m_RecordCount;
        DisplayRecordProgress(text(239, Text), false);
    });
}

void frmBatchEnroll::EnrollmentStation1_PortAddressChanged(int16_t Port)
{
    // A reader event: an error here is reported, it must not leave the event handler.
    core::ErrorFrame frame(QStringLiteral("frmBatchEnroll.EnrollmentStation1_PortAddressChanged"));
    frame.run([&](core::Step& step) {
        step(1);
        // Saved so that the next switch to manual mode opens this port.
        mPublic::SaveEnrollmentStationPortAddress(Port);
    });
}

// Adds a log line and refreshes the panels, but can also end the run: outside a flush, a record
// count at or above the goal leads to StopProcess. Callers must therefore bring the counters up to
// date first.
void frmBatchEnroll::DisplayRecordProgress(const QString& Text, bool Reset)
{
    core::ErrorFrame frame(QStringLiteral("frmBatchEnroll.DisplayRecordProgress"));
    frame.run([&](core::Step& step) {
        step(1);
        // A reset empties the log and both counters, so it belongs at loading and at the start of
        // a run, not within one.
        if (Reset) {
            m_RecordCount = 0;
            m_ErrorCount = 0;
            lvlog->ListItems().Clear();
        }
        step(2);
        // The panels' captions are read once per reset: every line of a run would read them again.
        if (Reset || m_PanelCaptions.isEmpty()) m_PanelCaptions = {text(234), text(235), text(236)};
        StatusBar1->Panels().Item(1).setText(m_PanelCaptions[0] + QString::number(m_RecordCount));
        StatusBar1->Panels().Item(2).setText(m_PanelCaptions[1] + QString::number(m_ErrorCount));
        StatusBar1->Panels().Item(3).setText(m_PanelCaptions[2] + Text);
        step(3);
        controls::ListItem line = lvlog->ListItems().Add(0, QString(), Text);
        // The lines of a committed batch go in together: the newest of them is selected and scrolled
        // to once, after the last.
        if (!m_Flushing) {
            line.setSelected(true);
            line.EnsureVisible();
        }
        step(4);
        // A committed batch shows the lines of cards already counted: the run's own loop ends it.
        if (m_RecordCount >= m_Goal && !m_Flushing) StopProcess();
    });
}

void frmBatchEnroll::LogEnrollError(const QString& Text, const QString& CardData, const QString& VorkaCode)
{
    // Counted at once even when the line has to wait for the commit, so the first line shown from
    // a batch already carries the error total of all its cards.
    ++m_ErrorCount;
    PendingLine line;
    line.text = QStringLiteral("***ERROR:") + Text + QStringLiteral(". (VorkaCode=") + VorkaCode + QStringLiteral("  Data=") +
                CardData + QStringLiteral(")");
    line.error = true;
    addLine(std::move(line));
}

void frmBatchEnroll::addLine(PendingLine line)
{
    // Within a batch the line waits, so that the log does not announce a credential that the
    // commit may still lose.
    if (m_Batching) m_Pending.push_back(std::move(line));
    else showLine(line);
}

void frmBatchEnroll::showLine(PendingLine& line)
{
    line.logger.reset();   // hands its entries to the host
    // After the card's commit: a failure to tell the outside service is reported as its own and stops
    // neither the line nor the lines of the other cards.
    if (line.reportStored) {
        core::ErrorFrame storedFrame(QStringLiteral("frmBatchEnroll.StartAutomaticEnrollment"));
        storedFrame.run([&](core::Step& step) {
            step(4);
            core::CredentialSupportObject()->CredentialStored(line.newId, QString(), line.code, 0, uint8_t(kCardOnly));
        });
    }
    DisplayRecordProgress(line.text, false);
}

bool frmBatchEnroll::CommitPendingCards()
{
    core::ErrorFrame frame(QStringLiteral("frmBatchEnroll.CommitPendingCards"));
    // The batch state is taken over and cleared before the commit is tried. If the commit fails,
    // the exit guard of the loop finds no open batch and does not commit a second time.
    std::vector<PendingLine> lines = std::move(m_Pending);
    m_Pending.clear();
    m_Batching = false;
    m_Copier.reset();
    const bool stored = frame.run([&](core::Step& step) {
        step(1);
        core::DB().CommitTrans();
    });
    // After a failed commit the transaction may still be open; it is rolled back so that the next
    // one can start. Errors are ignored here because the lines below must still be shown.
    if (!stored) core::IgnoreErrors([] { if (core::DB().TransactionDepth() > 0) core::DB().RollbackTrans(); });
    if (stored) {
        // The change-log entries of the whole batch go to the host in one call, before its lines.
        std::vector<typelib::DetailLogger*> loggers;
        loggers.reserve(lines.size());
        // Error lines carry no logger and put a null pointer into this list.
        for (PendingLine& line : lines) loggers.push_back(line.logger.get());
        typelib::ReleaseTogether(loggers);
    }
    m_Flushing = true;
    for (PendingLine& line : lines) {
        // After a failed commit the lines of created credentials are replaced by error lines,
        // while lines that were errors already are shown unchanged.
        if (!stored && line.newId > 0) {
            // Rolled back: the credential was not kept after all.
            if (line.logger) line.logger->ClearCache();
            line.logger.reset();
            // The error total rises but m_RecordCount stays, since these cards were already
            // counted as handled.
            ++m_ErrorCount;
            PendingLine lost;
            lost.text = QStringLiteral("***ERROR:") + text(247) + QStringLiteral(". (VorkaCode=  Data=)");
            lost.error = true;
            showLine(lost);
            continue;
        }
        showLine(line);
    }
    m_Flushing = false;
    // List items are numbered from 1, so the item at the count is the newest.
    if (const int n = lvlog->ListItems().Count(); n > 0) {
        controls::ListItem newest = lvlog->ListItems().Item(n);
        newest.setSelected(true);
        newest.EnsureVisible();
    }
    m_HeldTrace.reset();
    // False makes the automatic loop stop instead of opening another batch.
    return stored;
}

void frmBatchEnroll::LogSuccessfulCredentialCreation(int32_t TemplateId, int32_t NewId, const QString* StoredCode)
{
    core::ErrorFrame frame(QStringLiteral("frmBatchEnroll.LogSuccessfulCredentialCreation"));
    frame.run([&](core::Step& step) {
        step(1);
        PendingLine line;
        line.logger = std::make_unique<typelib::DetailLogger>();
        typelib::DetailLogger& logger = *line.logger;
        logger.setObjectType(QStringLiteral("Credential"));
        logger.setObjectID(NewId);
        // A credential made from the batch's template carries the template's description as its name.
        const bool named = m_Copier && m_Copier->templateId() == TemplateId && m_Copier->name();
        // When the copier already knows the description, both the new credential and its template
        // get it without a query; otherwise each name is looked up by its id.
        auto nameOf = [&](int32_t id) {
            return named ? *m_Copier->name()
                         : mPublic::GetObjectNameFromTable(QStringLiteral("UserCredentials"), QStringLiteral("HostDescription"),
                                                           QStringLiteral("CredentialId"), id);
        };
        logger.setObjectName(nameOf(NewId));
        logger.setReason(QStringLiteral("BatchEnroll"));
        step(2);
        logger.LogAction(QStringLiteral("Credential added from Template ") + QString::number(TemplateId) + QStringLiteral(": '") +
                         nameOf(TemplateId) + QStringLiteral("'"));
        step(3);
        line.text = CreatedLine(NewId);
        line.newId = NewId;
        // The code is copied into the line, which can outlive the caller's string when it waits
        // for the commit.
        if (StoredCode) {
            line.reportStored = true;
            line.code = *StoredCode;
        }
        // The logger is released once the line is shown, after the credential is stored.
        addLine(std::move(line));
    });
}

QString frmBatchEnroll::CreatedLine(int32_t NewId)
{
    const QString number = QString::number(NewId);
    if (!m_Batching) return text(248, number);
    // Asked for once per batch, its %1 given as itself, then filled in for each card: the host puts a
    // value in only where the text says %1, so this is the text it gives for the number.
    if (!m_CreatedText) m_CreatedText = text(248, QStringLiteral("%1"));
    // Works on a copy, because replace changes the string in place and the cached text must keep
    // its %1 for the next card.
    return QString(*m_CreatedText).replace(QStringLiteral("%1"), number);
}

void frmBatchEnroll::StopProcess()
{
    core::ErrorFrame frame(QStringLiteral("frmBatchEnroll.StopProcess"));
    frame.run([&](core::Step& step) {
        // Makes repeated calls harmless. DisplayRecordProgress below calls back into this method
        // when the goal has been reached, and the automatic loop calls it again after a Stop; both
        // return here because m_Running is cleared first.
        if (!m_Running) return;
        step(1);
        m_Running = false;
        step(2);
        // Has its own error frame, so a failed refresh is reported there and the parent is still
        // called back.
        GenerateDownloads();
        // The parent receives the number of cards handled, those that ended in an error included.
        if (m_Parent) m_Parent->Callback(kCallbackComponent, m_RecordCount, hostapi::CallbackOperation::OK, QString());
        step(3);
        cmdStartStop->setText(text(230));
        step(4);
        DisplayRecordProgress(text(242, QString::number(m_RecordCount)), false);
        step(5);
        if (m_ErrorCount == 0) ui::MsgBox(text(244), ui::vbInformation, text(231));
        else ui::MsgBox(text(243), ui::vbExclamation, text(231));
    });
}

void frmBatchEnroll::GenerateDownloads()
{
    core::ErrorFrame frame(QStringLiteral("frmBatchEnroll.GenerateDownloads"));
    frame.run([&](core::Step& step) {
        step(1);
        core::Host().RefreshSchedule();
    });
}

void frmBatchEnroll::Command1_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmBatchEnroll.Command1_Click"));
    frame.run([&](core::Step&) { core::Host().ShowHelp(kHelpContext); });
}

// Close, Escape and the close box: a run in progress is stopped first, when the operator agrees.
void frmBatchEnroll::CancelButton_Click()
{
    // When the operator declines to stop, the window stays open and the run goes on.
    if (!ConfirmStop()) return;
    Unload();
}

// QDialog's own reject would merely hide the window, leaving a run going and the reader port open.
void frmBatchEnroll::reject() { CancelButton_Click(); }

void frmBatchEnroll::closeEvent(QCloseEvent* event)
{
    // The event is refused because Unload does the closing; if the operator keeps the run, the
    // window simply remains.
    event->ignore();
    CancelButton_Click();
}

bool frmBatchEnroll::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == txtNumberOfRecords || watched == txtStartingCardNumber) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString typed = key->text();
        // Filters keys that type one character, from backspace (code 8) upwards. Ctrl
        // combinations, Enter, Escape and Tab pass, so copying, pasting and moving about still
        // work. Pasted text does not come through here, which is why goalOf and NextCardData test
        // their digits themselves.
        if (typed.size() == 1 && !key->modifiers().testFlag(Qt::ControlModifier) && typed.at(0).unicode() >= 8 &&
            key->key() != Qt::Key_Escape && key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter && key->key() != Qt::Key_Tab) {
            int16_t ascii = static_cast<int16_t>(typed.at(0).unicode());
            // The starting card data also takes the "-" between its parts.
            if (!(watched == txtStartingCardNumber && ascii == '-')) mPublic::DigitsOnlyKeyFilter(ascii);
            // The filter sets the character to 0 to refuse it; returning true keeps the key press
            // from reaching the box.
            if (ascii == 0) return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
