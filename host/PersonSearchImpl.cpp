/*
 * Runs person searches as SQL and keeps their results in the database, where the person query
 * picks them up. A definition, from the dialog or a saved search, becomes one condition text with
 * positional parameters, is added to the scope's base query, and the ids found go into
 * TSPersonSearchResults under a new SearchId. That id and the connection string are remembered for
 * the whole process, shared by all search objects. Initialize() must supply a connection, and the
 * base query must be set, before a search runs.
 */
#include "host/PersonSearchImpl.h"

#include "host/PersonSearchDialogs.h"
#include "hostapi/OutsideObjects.h"
#include "platform/ui/Ui.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWidget>
#include <memory>

namespace host {

namespace {

// One record for the process, created on first use. It holds the connection string beside the id,
// because a SearchId means something only in the database that issued it.
LastPersonSearch& lastSearch()
{
    static LastPersonSearch last;
    return last;
}

// Searches older than this are left over from ended sessions and are removed by the next search.
constexpr qint64 kStaleSearchSeconds = 24 * 60 * 60;

// A LIKE pattern matching `value` literally: the wildcards and the escape character are escaped.
QString likeLiteral(const QString& value)
{
    QString out;
    out.reserve(value.size() + 4);
    // For example, 5%_a becomes 5\%\_a. This works only together with the escape clause that
    // comparisonSql() writes behind each like.
    for (QChar ch : value) {
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('%') || ch == QLatin1Char('_')) out += QLatin1Char('\\');
        out += ch;
    }
    return out;
}

// Covers the built-in fields, which have negative numbers; user-defined fields never come here.
// The id is cast to text so that the text comparisons work on it: "begins with 12" finds 12 and
// 1207. An unknown number gives an empty string, which the caller turns into a condition nobody
// meets.
QString columnOf(int field)
{
    switch (field) {
    case PersonSearchField::LastName: return QStringLiteral("Users.LastName");
    case PersonSearchField::FirstName: return QStringLiteral("Users.FirstName");
    case PersonSearchField::MiddleName: return QStringLiteral("Users.MiddleName");
    case PersonSearchField::HostUserId: return QStringLiteral("cast(Users.HostUserId as varchar(12))");
    default: return {};
    }
}

// The comparison of one text expression with the condition's value; the value is a parameter.
QString comparisonSql(const QString& expression, const PersonSearchCondition& c, QVariantList& parameters)
{
    // Each case appends exactly as many parameters as it writes question marks: one for the first
    // three, none for IsEmpty. Both sides are lowered, so case does not matter: Contains with "An"
    // binds %An% and finds "Hanna".
    switch (c.comparison) {
    case PersonSearchComparison::Contains:
        parameters.append(QStringLiteral("%") + likeLiteral(c.value) + QStringLiteral("%"));
        return QStringLiteral("lower(%1) like lower(?) escape '\\'").arg(expression);
    case PersonSearchComparison::BeginsWith:
        parameters.append(likeLiteral(c.value) + QStringLiteral("%"));
        return QStringLiteral("lower(%1) like lower(?) escape '\\'").arg(expression);
    case PersonSearchComparison::Equals:
        parameters.append(c.value);
        return QStringLiteral("lower(%1) = lower(?)").arg(expression);
    case PersonSearchComparison::IsEmpty:
        return QStringLiteral("coalesce(%1, '') = ''").arg(expression);
    }
    // For a number outside the enum: matches nobody, and has no question mark, so no parameter is
    // added.
    return QStringLiteral("1 = 0");
}

QString conditionSql(const PersonSearchCondition& c, QVariantList& parameters)
{
    if (c.field < 0) {
        const QString column = columnOf(c.field);
        if (column.isEmpty()) return QStringLiteral("1 = 0");
        // A null column is compared as an empty text, so the comparison gives true or false and
        // not null.
        return comparisonSql(QStringLiteral("coalesce(%1, '')").arg(column), c, parameters);
    }
    // A user-defined field: its value row of the person; a missing row counts as an empty value.
    if (c.comparison == PersonSearchComparison::IsEmpty) {
        // Written as "no row with a value" so that it is also true for a person without any row
        // for this field; looking for an empty row would miss them.
        parameters.append(c.field);
        return QStringLiteral("not exists (select 1 from UserDefinedFields where UserDefinedFields.UserID = Users.HostUserId"
                              " and UserDefinedFields.FieldNo = ? and coalesce(UserDefinedFields.Value, '') <> '')");
    }
    // The field number must be appended before comparisonSql() adds the value, because its
    // question mark comes first in the text. Field 3 containing "ab" gives the parameters 3 and
    // %ab%.
    parameters.append(c.field);
    const QString compare = comparisonSql(QStringLiteral("UserDefinedFields.Value"), c, parameters);
    return QStringLiteral("exists (select 1 from UserDefinedFields where UserDefinedFields.UserID = Users.HostUserId"
                          " and UserDefinedFields.FieldNo = ? and %1)")
        .arg(compare);
}

} // namespace

// Any number that is not built in gets a generic caption, such as "Field 7"; SearchableFields()
// uses this when the set-up has no caption for a field.
QString PersonSearchField::caption(int field)
{
    switch (field) {
    case LastName: return QStringLiteral("Last Name");
    case FirstName: return QStringLiteral("First Name");
    case MiddleName: return QStringLiteral("Middle Name");
    case HostUserId: return QStringLiteral("ID");
    default: return QStringLiteral("Field %1").arg(field);
    }
}

QJsonObject PersonSearchDefinition::toJson() const
{
    QJsonArray list;
    // Field and comparison are stored as plain numbers, so renumbering either would change the
    // meaning of searches already saved.
    for (const auto& c : conditions)
        list.append(QJsonObject{{QStringLiteral("field"), c.field},
                                {QStringLiteral("comparison"), int(c.comparison)},
                                {QStringLiteral("value"), c.value}});
    return QJsonObject{{QStringLiteral("matchAll"), matchAll}, {QStringLiteral("conditions"), list}};
}

// Accepts incomplete data: a missing matchAll counts as true, a missing field as the last name,
// and a missing value as empty.
PersonSearchDefinition PersonSearchDefinition::fromJson(const QJsonObject& json)
{
    PersonSearchDefinition d;
    d.matchAll = json.value(QStringLiteral("matchAll")).toBool(true);
    for (const auto& v : json.value(QStringLiteral("conditions")).toArray()) {
        const QJsonObject o = v.toObject();
        PersonSearchCondition c;
        c.field = o.value(QStringLiteral("field")).toInt(PersonSearchField::LastName);
        const int comparison = o.value(QStringLiteral("comparison")).toInt();
        // Casts only numbers that stand for a comparison; a stored 7 becomes Contains. The upper
        // bound of 3 has to grow with the enum.
        c.comparison = comparison >= 0 && comparison <= 3 ? PersonSearchComparison(comparison) : PersonSearchComparison::Contains;
        c.value = o.value(QStringLiteral("value")).toString();
        d.conditions.append(c);
    }
    return d;
}

// Parameters are appended in the order of the conditions, matching the question marks from left to
// right. Each part has its own parentheses; two conditions with matchAll off give "(a) or (b)". No
// conditions give an empty text, which the caller must handle.
QString BuildPersonSearchCondition(const PersonSearchDefinition& definition, QVariantList& parameters)
{
    QStringList parts;
    for (const auto& c : definition.conditions) parts << QLatin1Char('(') + conditionSql(c, parameters) + QLatin1Char(')');
    return parts.join(definition.matchAll ? QStringLiteral(" and ") : QStringLiteral(" or "));
}

LastPersonSearch LastPersonSearchResults() { return lastSearch(); }
void ForgetLastPersonSearch() { lastSearch() = {}; }

// ---- PersonSearchImpl ----

void PersonSearchImpl::Initialize(hostapi::NTConnectionPtr& host, adodb::ConnectionPtr& connection,
                                  hostapi::QueryBuilderParent* parent)
{
    host_ = host;
    connection_ = connection;
    parent_ = parent;
}

// The way to the connection for every method here, so a call before Initialize() ends in a
// ComError and not in a null access.
adodb::Connection& PersonSearchImpl::db()
{
    if (!connection_)
        throw platform::ComError(platform::errnum::ObjectClosed,
                                 QStringLiteral("Operation is not allowed when the object is closed."),
                                 QStringLiteral("PersonSearch"));
    return *connection_;
}

// Stores the persons found and returns their number. Everything is written in one transaction, and
// the process-wide record changes only after the commit, so a failed search leaves the previous
// results in place and usable.
int PersonSearchImpl::RunSearch(const PersonSearchDefinition& definition)
{
    adodb::Connection& c = db();
    if (base_.From.isEmpty())
        throw platform::ComError(platform::errnum::InvalidProcedureCall, QStringLiteral("No scope was given for the search."),
                                 QStringLiteral("PersonSearch"));

    QVariantList conditionParameters;
    QString condition = BuildPersonSearchCondition(definition, conditionParameters);
    // A search without conditions finds everybody in the scope.
    if (condition.isEmpty()) condition = QStringLiteral("1 = 1");
    // An empty Where refines: the base From then holds the previous results.
    const QString where = base_.Where.trimmed().isEmpty() ? QStringLiteral("WHERE ") + condition
                                                          : base_.Where + QStringLiteral(" and (") + condition + QLatin1Char(')');

    const LastPersonSearch previous = lastSearch();
    const QDateTime now = QDateTime::currentDateTime();
    int found = 0;
    int32_t searchId = 0;
    c.BeginTrans();
    try {
        // The search row comes first because the database assigns its SearchId, which the result
        // rows need.
        searchId = c.ExecuteScalar(QStringLiteral("insert into TSPersonSearches (ComputerName, StartedAt) values (?, ?)"
                                                  " returning SearchId"),
                                   {host_ ? host_->ComputerName() : QString(), now})
                       .toInt();
        // Positional parameters, in the order of the question marks: the id in the select list,
        // then From, base Where and conditions. Parameters of a blank base Where are left out,
        // since their question marks are not in the text.
        QVariantList parameters{searchId};
        parameters += base_.FromParameters;
        if (!base_.Where.trimmed().isEmpty()) parameters += base_.WhereParameters;
        parameters += conditionParameters;
        // The distinct keeps a person to one result row even if a join in the base From yields
        // them several times, so the count of inserted rows is the number of persons.
        found = c.ExecuteNonQuery(QStringLiteral("insert into TSPersonSearchResults (SearchId, HostUserId)"
                                                 " select distinct cast(? as integer), Users.HostUserId ")
                                      + base_.From + QLatin1Char(' ') + where,
                                  parameters);
        // The previous results of this process, and what ended sessions left behind.
        if (previous.searchId != 0 && previous.connectionString == c.ConnectionString()) {
            c.ExecuteNonQuery(QStringLiteral("delete from TSPersonSearchResults where SearchId = ?"), {previous.searchId});
            c.ExecuteNonQuery(QStringLiteral("delete from TSPersonSearches where SearchId = ?"), {previous.searchId});
        }
        const QDateTime stale = now.addSecs(-kStaleSearchSeconds);
        // The result rows must go before their search rows, as the sub-select finds them through
        // StartedAt. The new search carries the time now, 24 hours after the limit, and is not
        // touched.
        c.ExecuteNonQuery(QStringLiteral("delete from TSPersonSearchResults where SearchId in"
                                         " (select SearchId from TSPersonSearches where StartedAt < ?)"),
                          {stale});
        c.ExecuteNonQuery(QStringLiteral("delete from TSPersonSearches where StartedAt < ?"), {stale});
        c.CommitTrans();
    } catch (...) {
        c.RollbackTrans();
        throw;
    }
    lastSearch() = {c.ConnectionString(), searchId};
    // Called last, so a parent that reloads its list within the callback already finds the new id
    // and the committed rows.
    if (parent_) parent_->QueryBuilderCallback(QStringLiteral("RESULTSREADY"), QStringLiteral("TSPersonSearchResults"));
    return found;
}

// Built-in fields come first, with the last name at the top, so that is the preset choice in the
// dialog. The user-defined ones follow by field number.
QVector<std::pair<int, QString>> PersonSearchImpl::SearchableFields()
{
    QVector<std::pair<int, QString>> fields{
        {PersonSearchField::LastName, PersonSearchField::caption(PersonSearchField::LastName)},
        {PersonSearchField::FirstName, PersonSearchField::caption(PersonSearchField::FirstName)},
        {PersonSearchField::MiddleName, PersonSearchField::caption(PersonSearchField::MiddleName)},
        {PersonSearchField::HostUserId, PersonSearchField::caption(PersonSearchField::HostUserId)},
    };
    auto rs = db().Execute(QStringLiteral("select FieldNo, caption from UserDefinedFieldSetup order by FieldNo"));
    for (; !rs.EOF_(); rs.MoveNext()) {
        const int field = rs.Fields(0).toInt();
        const QString caption = rs.Fields(1).toString().trimmed();
        fields.append({field, caption.isEmpty() ? PersonSearchField::caption(field) : caption});
    }
    return fields;
}

QStringList PersonSearchImpl::SavedSearchNames()
{
    QStringList names;
    auto rs = db().Execute(QStringLiteral("select Name from TSSavedPersonSearches order by lower(Name)"));
    for (; !rs.EOF_(); rs.MoveNext()) names << rs.Fields(0).toString();
    return names;
}

// Names are compared without regard to case, as in loading, saving and deleting: "Staff" and
// "staff" are the same saved search.
bool PersonSearchImpl::SavedSearchExists(const QString& name)
{
    auto rs = db().Execute(QStringLiteral("select count(*) from TSSavedPersonSearches where lower(Name) = lower(?)"), {name});
    return !rs.EOF_() && rs.Fields(0).toInt() > 0;
}

// Returns false, with the argument unchanged, when no search has this name.
bool PersonSearchImpl::LoadSavedSearch(const QString& name, PersonSearchDefinition& definition)
{
    auto rs = db().Execute(QStringLiteral("select Definition from TSSavedPersonSearches where lower(Name) = lower(?)"), {name});
    if (rs.EOF_()) return false;
    definition = PersonSearchDefinition::fromJson(QJsonDocument::fromJson(rs.Fields(0).toString().toUtf8()).object());
    return true;
}

// Replaces a search of the same name without asking; the question is put by ShowSearch(). Delete
// and insert share a transaction, so if the insert fails the old search is still there. Without a
// host the operator is stored as 0.
void PersonSearchImpl::SaveSearch(const QString& name, const PersonSearchDefinition& definition)
{
    adodb::Connection& c = db();
    const QString text = QString::fromUtf8(QJsonDocument(definition.toJson()).toJson(QJsonDocument::Compact));
    c.BeginTrans();
    try {
        c.ExecuteNonQuery(QStringLiteral("delete from TSSavedPersonSearches where lower(Name) = lower(?)"), {name});
        c.ExecuteNonQuery(QStringLiteral("insert into TSSavedPersonSearches (Name, Definition, SavedBy, SavedAt)"
                                         " values (?, ?, ?, ?)"),
                          {name, text, host_ ? host_->OperatorId() : 0, QDateTime::currentDateTime()});
        c.CommitTrans();
    } catch (...) {
        c.RollbackTrans();
        throw;
    }
}

void PersonSearchImpl::DeleteSavedSearch(const QString& name)
{
    db().ExecuteNonQuery(QStringLiteral("delete from TSSavedPersonSearches where lower(Name) = lower(?)"), {name});
}

// Here refine affects only the dialog's wording; who is searched depends on the base query set
// beforehand. Cancelling runs nothing and keeps the previous results.
void PersonSearchImpl::ShowSearch(bool& refine, QString& title)
{
    auto dialog = std::make_unique<dlgPersonSearch>(parent_ ? parent_->hwnd() : nullptr, title, SearchableFields(), refine);
    // Captures the local dialog pointer by reference, which holds because the callback is used
    // only while the window is shown, before the pointer is reset.
    dialog->onSave = [this, &dialog](const QString& name, const PersonSearchDefinition& definition) {
        if (SavedSearchExists(name)
            && ui::MsgBox(QStringLiteral("A saved search named \"%1\" exists already. Replace it?").arg(name),
                          ui::vbYesNo | ui::vbQuestion, dialog->windowTitle())
                   != ui::vbYes)
            return false;
        SaveSearch(name, definition);
        return true;
    };
    if (ui::ShowModal(dialog.get()) != QDialog::Accepted) return;
    const PersonSearchDefinition definition = dialog->definition();
    // The definition is copied out first, then the window is destroyed, so it is gone before
    // RunSearch() calls back to the parent.
    dialog.reset();
    RunSearch(definition);
}

void PersonSearchImpl::ShowSavedSearches(bool& refine)
{
    auto dialog = std::make_unique<dlgSavedPersonSearches>(parent_ ? parent_->hwnd() : nullptr, refine);
    dialog->names = [this] { return SavedSearchNames(); };
    dialog->onDelete = [this](const QString& name) { DeleteSavedSearch(name); };
    // Must follow the setting of names, from which the list is filled.
    dialog->Reload();
    if (ui::ShowModal(dialog.get()) != QDialog::Accepted) return;
    const QString name = dialog->SelectedName();
    dialog.reset();
    PersonSearchDefinition definition;
    // A search that was deleted elsewhere while the window was open is no longer found, and
    // nothing is run.
    if (name.isEmpty() || !LoadSavedSearch(name, definition)) return;
    RunSearch(definition);
}

// Each request to the factory makes a new search object, while the record of the last search stays
// common to all of them.
void RegisterPersonSearchClass()
{
    hostapi::RegisterClass<hostapi::PersonSearch>([] { return std::make_shared<PersonSearchImpl>(); });
}

namespace {
// The host's classes are known from the start, as class registration makes them.
const bool registered = [] {
    // The variable is there for its initializer, which performs the registration during static
    // initialization; its value is not read.
    RegisterPersonSearchClass();
    return true;
}();
} // namespace

} // namespace host
