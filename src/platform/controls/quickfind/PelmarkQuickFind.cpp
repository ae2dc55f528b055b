/*
 * Turns each edit of the text box into a "begins with" query and offers the rows in a completer
 * popup. Initialize and SetScope store what they are given; ApplyScope then makes the pending
 * scope current and enables the box, and until it has run a search finds nothing. The search fills
 * one item model, with the key in its own role beside the shown text, and the popup, the result
 * lists and the choice by Enter all read that model. Either way of choosing ends in OnResult.
 */
#include "platform/controls/quickfind/PelmarkQuickFind.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QStandardItemModel>

namespace PelmarkQuickFindControl {

namespace {

constexpr int kKeyRole = Qt::UserRole + 1;

bool isColumnName(const QString& name)
{
    // Column names go into the SQL text itself, as a placeholder cannot stand for a column.
    // Users.Lastname matches; a.b.c, a quoted name and an empty string do not.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    return plain.match(name).hasMatch();
}

// The condition of a Where part without its keyword.
QString conditionOf(const QString& where)
{
    // The word boundary leaves a condition such as "wherever = 1" whole, while "WHERE a = 1"
    // becomes "a = 1".
    static const QRegularExpression keyword(QStringLiteral("^\\s*where\\b"), QRegularExpression::CaseInsensitiveOption);
    QString condition = where;
    condition.remove(keyword);
    return condition.trimmed();
}

// The typed text as a LIKE pattern for "begins with": its own % and _ stand for themselves.
QString beginsWithPattern(const QString& text)
{
    QString pattern;
    pattern.reserve(text.size() + 1);
    for (const QChar c : text) {
        // The query names ! as its escape character, so a typed ! needs escaping too: 50%_a!
        // becomes 50!%!_a!!%.
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_')) pattern += QLatin1Char('!');
        pattern += c;
    }
    return pattern + QLatin1Char('%');
}

} // namespace

PelmarkQuickFind::PelmarkQuickFind(QWidget* parent) : controls::Control(parent)
{
    setObjectName(QStringLiteral("PelmarkQuickFind"));
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("txtQuickFind"));
    edit_->setPlaceholderText(QStringLiteral("Find by last name"));
    edit_->setClearButtonEnabled(true);
    edit_->setEnabled(false);
    model_ = new QStandardItemModel(this);
    completer_ = new QCompleter(model_, this);
    // Attached with setWidget and not QLineEdit::setCompleter, so the line edit does not drive
    // completion itself and ShowResultList decides when the popup opens. Unfiltered mode shows the
    // rows as they stand, because the query has already matched them.
    completer_->setWidget(edit_);
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    completer_->setMaxVisibleItems(querySize_);

    // textEdited fires for the operator's edits and not for setText, so writing a chosen entry
    // into the box starts no new search.
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) { search(text); });
    connect(completer_, qOverload<const QModelIndex&>(&QCompleter::activated), this,
            [this](const QModelIndex& index) {
                if (!index.isValid()) return;
                const QString key = index.data(kKeyRole).toString();
                const QString text = index.data(Qt::DisplayRole).toString();
                completer_->popup()->hide();
                edit_->setText(text);
                emit OnResult(key);
            });
    // Enter without a highlighted entry takes the first one.
    connect(edit_, &QLineEdit::returnPressed, this, [this] {
        if (model_->rowCount() > 0) choose(0);
    });
    resize(edit_->sizeHint().width() * 2, edit_->sizeHint().height());
}

PelmarkQuickFind::~PelmarkQuickFind() = default;

void PelmarkQuickFind::Initialize(adodb::ConnectionPtr& connection, int16_t& querySize, const QString& displayField,
                                  const QString& keyField)
{
    // Checked before anything is stored, so a refused call leaves the earlier binding in place.
    if (!isColumnName(displayField) || !isColumnName(keyField))
        controls::throwError(controls::err::InvalidPropertyValue, QStringLiteral("PelmarkQuickFind"));
    connection_ = connection;
    querySize_ = querySize;
    displayField_ = displayField;
    keyField_ = keyField;
}

void PelmarkQuickFind::setNameFields(const QString& firstNameField, const QString& middleNameField)
{
    const bool none = firstNameField.isEmpty() && middleNameField.isEmpty();
    // The two names are given together or not at all: an empty string is no column name, so one
    // without the other raises the error. That is why search can test the first name alone.
    if (!none && (!isColumnName(firstNameField) || !isColumnName(middleNameField)))
        controls::throwError(controls::err::InvalidPropertyValue, QStringLiteral("PelmarkQuickFind"));
    firstNameField_ = firstNameField;
    middleNameField_ = middleNameField;
}

void PelmarkQuickFind::SetScope(const QString& from, const QString& where, const QVariantList& parameters)
{
    pendingFrom_ = from;
    pendingWhere_ = where;
    pendingParameters_ = parameters;
}

void PelmarkQuickFind::ApplyScope()
{
    from_ = pendingFrom_;
    where_ = conditionOf(pendingWhere_);
    parameters_ = pendingParameters_;
    // With a blank From the box still accepts text, but search stops before building a query.
    scoped_ = !from_.trimmed().isEmpty();
    EnableSearch(true);
}

// Clears text and entries whether it switches on or off. Clearing the box emits no textEdited, so
// no query runs from here.
void PelmarkQuickFind::EnableSearch(bool enable)
{
    enabled_ = enable;
    completer_->popup()->hide();
    model_->clear();
    edit_->clear();
    edit_->setEnabled(enable);
}

void PelmarkQuickFind::ShowResultList(bool show)
{
    if (show && model_->rowCount() > 0) {
        completer_->setMaxVisibleItems(qMax<int>(1, querySize_));
        completer_->complete(edit_->rect());
    } else {
        completer_->popup()->hide();
    }
}

bool PelmarkQuickFind::ResultListVisible() const { return completer_->popup()->isVisible(); }

QStringList PelmarkQuickFind::ResultTexts() const
{
    QStringList texts;
    for (int row = 0; row < model_->rowCount(); ++row) texts << model_->item(row)->text();
    return texts;
}

QStringList PelmarkQuickFind::ResultKeys() const
{
    QStringList keys;
    for (int row = 0; row < model_->rowCount(); ++row) keys << model_->item(row)->data(kKeyRole).toString();
    return keys;
}

void PelmarkQuickFind::resizeEvent(QResizeEvent* event)
{
    controls::Control::resizeEvent(event);
    edit_->setGeometry(rect());
}

void PelmarkQuickFind::search(const QString& text)
{
    lastError_.clear();
    model_->clear();
    // A null or closed connection counts as nothing to search, not as an error. Blank text is
    // turned away as well, since spaces alone name nobody; otherwise the text is matched
    // untrimmed.
    const bool ready = enabled_ && scoped_ && connection_ && connection_->State() == adodb::ObjectState::adStateOpen;
    if (!ready || text.trimmed().isEmpty()) {
        completer_->popup()->hide();
        return;
    }
    // The scope's own condition stays one term, whatever operators it holds.
    const bool named = !firstNameField_.isEmpty();
    // Joins in the scope can repeat a person, and distinct folds the equal rows into one. The
    // lowered columns are selected so that the order by can name them, which gives an order that
    // ignores case.
    QString sql = QStringLiteral("select distinct lower(%1) as QuickFindSort, %1 as QuickFindText, %2 as QuickFindKey")
                      .arg(displayField_, keyField_);
    if (named)
        sql += QStringLiteral(", lower(%1) as QuickFindFirstSort, %1 as QuickFindFirst, %2 as QuickFindMiddle")
                   .arg(firstNameField_, middleNameField_);
    sql += QLatin1Char(' ');
    // The scope is joined with + and not passed through arg, so a percent sign inside it is never
    // taken for a marker.
    sql += from_ + QLatin1Char(' ');
    // Without the parentheses a scope of "a = 1 or b = 2" would tie the name test to b = 2 alone,
    // and rows with a = 1 would match whatever was typed.
    sql += where_.isEmpty() ? QStringLiteral("where ") : QStringLiteral("where (") + where_ + QStringLiteral(") and ");
    sql += QStringLiteral("lower(%1) like lower(?) escape '!' order by QuickFindSort, ").arg(displayField_);
    sql += named ? QStringLiteral("QuickFindFirstSort, QuickFindKey limit ?") : QStringLiteral("QuickFindKey limit ?");
    QVariantList values = parameters_;
    // Values bind in the order of the question marks: the scope's own first, then the pattern,
    // then the limit.
    values << beginsWithPattern(text) << qMax<int>(1, querySize_);
    try {
        adodb::Recordset rs = connection_->Execute(sql, values);
        for (; !rs.EOF_(); rs.MoveNext()) {
            // Fields count from 0: 1 is the shown text and 2 the key, while 4 and 5 are the first
            // and middle names; 0 and 3 serve the sorting.
            QString text = rs.Fields(1).toString();
            if (named) {
                const QString first = rs.Fields(4).toString().trimmed();
                const QString middle = rs.Fields(5).toString().trimmed();
                // Smith with Ann and Marie reads "Smith, Ann M", with Marie as middle name alone
                // "Smith, M", and with neither just "Smith".
                if (!first.isEmpty() || !middle.isEmpty()) text += QLatin1Char(',');
                if (!first.isEmpty()) text += QLatin1Char(' ') + first;
                if (!middle.isEmpty()) text += QLatin1Char(' ') + middle.left(1);
            }
            auto* item = new QStandardItem(text);
            item->setData(rs.Fields(2).toString(), kKeyRole);
            item->setEditable(false);
            model_->appendRow(item);
        }
        rs.Close();
    } catch (const platform::ComError& e) {
        lastError_ = e.Description();
        // A failure midway may leave some rows behind; they are dropped so that a partial list
        // never looks like the full answer.
        model_->clear();
    }
    ShowResultList(model_->rowCount() > 0);
}

void PelmarkQuickFind::choose(int row)
{
    if (row < 0 || row >= model_->rowCount()) return;
    // Copied out before the signal, because a listener may call ApplyScope, which clears the
    // model.
    const QString key = model_->item(row)->data(kKeyRole).toString();
    completer_->popup()->hide();
    edit_->setText(model_->item(row)->text());
    emit OnResult(key);
}

} // namespace PelmarkQuickFindControl
