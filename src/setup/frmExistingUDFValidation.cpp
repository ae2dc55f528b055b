/*
 * Finds stored field values that do not fit a numeric or date type, lists them, and clears them on
 * request. The caller passes the field numbers to SetValidationFields, runs LoadNonConformingData,
 * and shows the dialog if GetListCount is above 0. Each load fills the visible rows and m_Listed
 * together, and clearing works from m_Listed, then loads again. The count therefore tells, after
 * the dialog has closed, how many values were left at the last load.
 */
#include "setup/frmExistingUDFValidation.h"

#include "core/Customization.h"
#include "core/DbTransaction.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "person/UdfValueCodec.h"
#include "platform/controls/ListView.h"
#include "platform/ui/Ui.h"
#include "platform/window/Window.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSet>

namespace {

using platform::window::twipsToPixelsX;
using platform::window::twipsToPixelsY;
constexpr auto place = platform::window::placeTwips;

const QString kNonNumeric = QStringLiteral("Non-numeric");
const QString kNonDate = QStringLiteral("Non-Date");
// Person templates hold markers and defaults, not values: they never take part.
const QString kPersonsOnly = QStringLiteral(" and UserID not in (select HostUserId from Users where IsPersonTemplate = 1)");

// A field list as the setup writes it ("15, 22, 40"). Anything but field numbers is refused, so the
// list can only ever name fields.
QVector<int32_t> fieldNumbers(const QString& list)
{
    QVector<int32_t> numbers;
    for (const QString& piece : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Blank pieces are skipped, so "15, ,22" gives 15 and 22, and an empty list gives no
        // numbers. Text such as "15a", or a number too large for 32 bits, fails the conversion and
        // throws.
        if (piece.trimmed().isEmpty()) continue;
        bool ok = false;
        const int32_t n = piece.trimmed().toInt(&ok);
        if (!ok)
            throw platform::ComError(platform::errnum::TypeMismatch, QStringLiteral("Type mismatch"), QStringLiteral("Tessivar"));
        numbers.append(n);
    }
    return numbers;
}

// A count of 3 gives "?, ?, ?". A count of 0 gives an empty string, which would make "in ()"
// invalid SQL, so the caller has to rule that out first.
QString placeholders(int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i) marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

} // namespace

frmExistingUDFValidation& frmExistingUDFValidation::instance()
{
    if (!s_instance) {
        s_instance = new frmExistingUDFValidation;
        s_instance->Form_Load();
    }
    return *s_instance;
}

bool frmExistingUDFValidation::isLoaded() { return !s_instance.isNull(); }

// Also drops the rows and m_Listed, so GetListCount has to be read before this. Calling instance()
// afterwards builds a new dialog with no fields set and an empty list.
void frmExistingUDFValidation::Unload()
{
    frmExistingUDFValidation* w = s_instance.data();
    if (!w) return;
    // Forgotten before the cleanup, so isLoaded is false from here on; deletion waits for the
    // event loop because a handler of this dialog may still be running.
    s_instance = nullptr;
    w->Form_Unload();
    w->hide();
    w->deleteLater();
}

frmExistingUDFValidation::frmExistingUDFValidation()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    platform::window::useDesignFont(this);
    setObjectName(QStringLiteral("frmExistingUDFValidation"));
    setWindowTitle(QStringLiteral("Validating Existing UDF Data"));
    setModal(true);
    setFixedSize(twipsToPixelsX(7740), twipsToPixelsY(5310));

    Label1 = new QLabel(QStringLiteral("The database contains data that does not conform to the formats selected for the "
                                       "following UDFs. You must clear the non-conforming data before saving UDF format changes."),
                        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(Label1, 120, 120, 7500, 615);

    ListView1 = new controls::ListView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setView(controls::lvwReport);
    ListView1->setFullRowSelect(true);
    ListView1->setGridLines(true);
    ListView1->setLabelEdit(controls::lvwManual);
    ListView1->Move(120, 780, 7500, 3015);
    // Placeholders until the first result row sets the real captions and widths.
    auto& columns = ListView1->ColumnHeaders();
    columns.Add(0, {}, QStringLiteral("Tab"), 1000);
    columns.Add(0, {}, QStringLiteral("UDF"), 1000);
    columns.Add(0, {}, QStringLiteral("Caption"), 1500);
    columns.Add(0, {}, QStringLiteral("Reason"), 3500);

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    // Clear and its caption are children of this frame, so their places are measured from its
    // corner and move with it.
    place(Frame1, 120, 3840, 4695, 735);
    cmdClear = new QPushButton(QStringLiteral("C&lear"), Frame1);
    cmdClear->setObjectName(QStringLiteral("cmdClear"));
    // Push buttons in a dialog are auto-default unless told otherwise, which would let Enter press
    // Clear by accident. It is switched off for all three buttons.
    cmdClear->setAutoDefault(false);
    place(cmdClear, 120, 240, 1215, 375);
    Label2 = new QLabel(QStringLiteral("Clear all non-conforming data"), Frame1);
    Label2->setObjectName(QStringLiteral("Label2"));
    place(Label2, 1455, 300, 3120, 255);

    cmdCopyToClipboard = new QPushButton(QStringLiteral("C&opy to Clipboard"), this);
    cmdCopyToClipboard->setObjectName(QStringLiteral("cmdCopyToClipboard"));
    cmdCopyToClipboard->setAutoDefault(false);
    place(cmdCopyToClipboard, 4185, 4770, 1935, 375);
    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setAutoDefault(false);
    place(cmdClose, 6255, 4770, 1365, 375);

    Customization = new core::ScreenCustomization(this, QStringLiteral("frmExistingUDFValidation"),
                                                  core::CustomizationFormId::frmExistingUDFValidation);
    Customization->addLabel(Label1);
    Customization->addControl(ListView1);
    Customization->addControl(cmdClear);
    Customization->addControl(cmdCopyToClipboard);
    Customization->addControl(cmdClose);
    Customization->setCancelButton(cmdClose);

    connect(cmdClear, &QPushButton::clicked, this, [this]() { cmdClear_Click(); });
    connect(cmdCopyToClipboard, &QPushButton::clicked, this, [this]() { cmdCopyToClipboard_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this]() { cmdClose_Click(); });
}

void frmExistingUDFValidation::Form_Load()
{
    Customization->LoadCustomResources(core::CustomizationFormId::frmExistingUDFValidation);
}

void frmExistingUDFValidation::Form_Unload()
{
    Customization->ReleaseLocalizer();
    ListView1->ListItems().Clear();
    m_Listed.clear();
}

// Only stores the lists; they are parsed on each load, so a malformed list surfaces there and not
// here. The lists stay in place for the reload after a clear.
void frmExistingUDFValidation::SetValidationFields(const QString& NumericInClause, const QString& DateInClause)
{
    m_NumericInClause = NumericInClause;
    m_DateInClause = DateInClause;
}

// The result says whether the check ran, not whether the data conforms: true comes back with rows
// listed as well as with none, and false stands for a failure. Callers need GetListCount for the
// outcome.
bool frmExistingUDFValidation::LoadNonConformingData()
{
    core::ErrorFrame frame(QStringLiteral("frmExistingUDFValidation.LoadNonConformingData"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        // Emptied before anything can fail, so a failed load does not leave rows from an earlier
        // one on display or within reach of Clear.
        ListView1->ListItems().Clear();
        m_Listed.clear();
        step(2);
        const QVector<int32_t> numericList = fieldNumbers(m_NumericInClause);
        const QVector<int32_t> dateList = fieldNumbers(m_DateInClause);
        // With no fields to check the list is empty and the check has succeeded; going on would
        // build an empty "in ()".
        if (numericList.isEmpty() && dateList.isEmpty()) return true;
        // Sets for the test made on each row below; the vectors supply the query's parameters.
        const QSet<int32_t> numericFields(numericList.begin(), numericList.end());
        const QSet<int32_t> dateFields(dateList.begin(), dateList.end());

        step(3);
        // The fields' non-empty values of persons; whether one fits is decided here, by the rule the
        // person editor applies to what is typed.
        QVariantList fields;
        for (int32_t n : numericList) fields << n;
        for (int32_t n : dateList) fields << n;
        adodb::Connection& db = core::DB();
        adodb::Recordset rs = db.Execute(QStringLiteral("select FieldNo, UserID, Value from UserDefinedFields where FieldNo in (") +
                                             placeholders(fields.size()) +
                                             QStringLiteral(") and Value is not null and Value <> ''") + kPersonsOnly +
                                             QStringLiteral(" order by FieldNo, UserID"),
                                         fields);
        // All rows are taken into memory and the recordset closed before the updates below use the
        // same connection.
        const QVector<QVariantList> rows = rs.ReadAll();
        rs.Close();

        step(4);
        struct Failing {
            int32_t fieldNo;
            int32_t userId;
            QString value;
            QString reason;
        };
        struct Rewrite {
            int32_t fieldNo;
            int32_t userId;
            QString from;
            QString to;
        };
        QVector<Failing> failing;
        QVector<Rewrite> rewrites;
        for (const QVariantList& row : rows) {
            const int32_t fieldNo = row[0].toInt();
            const int32_t userId = row[1].toInt();
            const QString value = row[2].toString();
            // Values of nothing but white space count as empty, even where the database's
            // comparison with '' lets them through.
            if (value.trimmed().isEmpty()) continue;
            if (numericFields.contains(fieldNo) && !UdfValueCodec::IsNumber(value))
                failing.append({fieldNo, userId, value, kNonNumeric});
            // A date field has three outcomes: a value already in stored form is left alone, one
            // that ReadHostDate understands is queued for rewriting, and the rest are listed as
            // failing. Only the last kind is shown to the operator.
            if (dateFields.contains(fieldNo) && !UdfValueCodec::IsStoredDate(value)) {
                const QDate date = UdfValueCodec::ReadHostDate(value);
                if (date.isValid())
                    rewrites.append({fieldNo, userId, value, UdfValueCodec::StoredDateText(date)});
                else
                    failing.append({fieldNo, userId, value, kNonDate});
            }
        }

        // The check itself writes to the database here, before the operator has seen anything, and
        // closing the dialog does not undo it. The old value is part of each update's condition.
        step(5);
        // Dates in the host's pattern become the stored form, all of them or none. A value changed
        // meanwhile by another workstation is left as that workstation stored it.
        if (!rewrites.isEmpty()) {
            core::DbTransaction transaction(db);
            for (const Rewrite& r : rewrites)
                db.Execute(QStringLiteral("update UserDefinedFields set Value = ? where UserID = ? and FieldNo = ? and Value = ?"),
                           {r.to, r.userId, r.fieldNo, r.from});
            transaction.commit();
        }

        step(6);
        for (const Failing& f : failing) {
            // True only for the first failing row, so the headers are set once per load. With
            // nothing failing, the headers stay as they were.
            if (m_Listed.isEmpty()) {
                SetColCaptions(QStringLiteral("Field No"), QStringLiteral("Person ID"), QStringLiteral("Reason"), QStringLiteral("Value"));
                SetColWidths(1000, 1000, 1500, 3500);
            }
            // The quotes are for display, making leading or trailing blanks visible: 12a appears
            // as '12a'. m_Listed keeps the bare value, because Clear compares it with what the
            // database holds.
            AddRow(QString::number(f.fieldNo), QString::number(f.userId), f.reason, QStringLiteral("'") + f.value + QStringLiteral("'"));
            m_Listed.append({f.fieldNo, f.userId, f.value});
        }
        return true;
    });
}

// Counts the rows of the last load, not the current state of the database.
int32_t frmExistingUDFValidation::GetListCount() const { return ListView1->ListItems().Count(); }

void frmExistingUDFValidation::SetColCaptions(const QString& c1, const QString& c2, const QString& c3, const QString& c4)
{
    const QString captions[] = {c1, c2, c3, c4};
    // Column headers count from 1 and the array from 0, hence the offset.
    for (int i = 0; i < 4; ++i) ListView1->ColumnHeaders().Item(i + 1).setText(captions[i]);
}

void frmExistingUDFValidation::SetColWidths(int32_t w1, int32_t w2, int32_t w3, int32_t w4)
{
    const int32_t widths[] = {w1, w2, w3, w4};
    for (int i = 0; i < 4; ++i) ListView1->ColumnHeaders().Item(i + 1).setWidth(widths[i]);
}

// The field number is the row's own text; the other three values are sub-items 1 to 3, in the
// order of the column captions. The clipboard copy reads them back by the same numbers.
void frmExistingUDFValidation::AddRow(const QString& FieldNo, const QString& PersonId, const QString& Reason, const QString& Value)
{
    controls::ListItem row = ListView1->ListItems().Add(0, QString(), FieldNo);
    row.setSubItems(1, PersonId);
    row.setSubItems(2, Reason);
    row.setSubItems(3, Value);
}

void frmExistingUDFValidation::ShowModal(QWidget* owner)
{
    // Creates the native window; setOwner can set the transient parent only once that exists.
    winId();
    platform::window::setOwner(this, owner);
    ui::ShowModal(this);
    hide();
}

// Clears exactly what m_Listed holds, then runs the check again so that the list shows what
// remains. Any answer but Yes leaves the database and the list untouched.
void frmExistingUDFValidation::cmdClear_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmExistingUDFValidation.cmdClear_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        if (ui::MsgBox(QStringLiteral("Are you sure you want to remove all non-conforming data?"), ui::vbYesNo,
                       QStringLiteral("Remove non-conforming data")) != ui::vbYes)
            return;
        step(2);
        // Only the values listed, and only while they still hold what was listed: a value another
        // workstation stored since is that workstation's to keep.
        adodb::Connection& db = core::DB();
        core::DbTransaction transaction(db);
        // The persons-only condition is repeated here, so a person who has become a template since
        // the load is left out. Its text begins with "and", so it can only follow an existing
        // condition.
        for (const Listed& l : m_Listed)
            db.Execute(QStringLiteral("update UserDefinedFields set Value = '' where UserID = ? and FieldNo = ? and Value = ?") +
                           kPersonsOnly,
                       {l.userId, l.fieldNo, l.value});
        // Committed before the reload, which reads the same rows and may open a transaction of its
        // own on this connection.
        transaction.commit();
        step(3);
        // Must stay outside the loop, because it empties and refills m_Listed. A value changed
        // since the last load was not cleared; it is judged afresh and listed again if it still
        // does not fit.
        LoadNonConformingData();
    });
}

// Copies the rows as they are displayed, one line each with tabs between the columns, so that they
// paste into a spreadsheet as cells. A row could read 15, 1042, Non-numeric and '12a', with the
// quotes included.
void frmExistingUDFValidation::cmdCopyToClipboard_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmExistingUDFValidation.cmdCopyToClipboard_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        const QString tab = QStringLiteral("\t");
        const QString line = QStringLiteral("\r\n");
        QString text = QStringLiteral("UDF") + tab + QStringLiteral("PID  ") + tab + QStringLiteral("Reason   ") + tab +
                       QStringLiteral("Value") + line;
        text += QStringLiteral("===") + tab + QStringLiteral("=====") + tab + QStringLiteral("=========") + tab +
                QStringLiteral("=====") + line;
        step(2);
        const auto& items = ListView1->ListItems();
        // List items count from 1, so the loop includes Count() itself.
        for (int i = 1; i <= items.Count(); ++i) {
            const controls::ListItem row = items.Item(i);
            text += row.Text() + tab + row.SubItems(1) + tab + row.SubItems(2) + tab + row.SubItems(3) + line;
        }
        step(3);
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(text);
    });
}

// The list stays: the setup reads how many values are left after the window closed.
void frmExistingUDFValidation::cmdClose_Click() { done(QDialog::Rejected); }

// Esc ends up here and closes the dialog just as the Close button does. done sets the result and
// hides the dialog without calling reject again, so this does not loop.
void frmExistingUDFValidation::reject() { cmdClose_Click(); }

// The title bar's close button gives the same result as Close and likewise keeps the rows, which
// go only with Unload or the next load.
void frmExistingUDFValidation::closeEvent(QCloseEvent* event)
{
    event->accept();
    done(QDialog::Rejected);
}
