#include "platform/adodb/AdodbPrivate.h"

#include <QSqlDriver>
#include <sqlite3.h>

namespace adodb {

namespace {

// SQLite's own lower() and upper() change ASCII letters only; names such as "Ölund" must compare
// without regard to letter case as they do on PostgreSQL.
template <bool Lower>
void changeCase(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    // One character for one character, as the server's lower() and upper() do ("ß" stays "ß").
    const QList<uint> in = QString::fromUtf8(text, bytes).toUcs4();
    QList<uint> changed;
    changed.reserve(in.size());
    for (const uint c : in) changed.append(Lower ? QChar::toLower(char32_t(c)) : QChar::toUpper(char32_t(c)));
    const QByteArray out = QString::fromUcs4(reinterpret_cast<const char32_t*>(changed.constData()), changed.size()).toUtf8();
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

} // namespace

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    if (!db.isValid() || !db.driver()) return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

bool sqliteReadOnly(const QSqlDatabase& db)
{
    sqlite3* handle = sqliteHandle(db);
    return handle && sqlite3_db_readonly(handle, "main") == 1;
}

void registerSqliteFunctions(QSqlDatabase& db)
{
    sqlite3* handle = sqliteHandle(db);
    if (!handle) return;
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(handle, "lower", 1, flags, nullptr, &changeCase<true>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "upper", 1, flags, nullptr, &changeCase<false>, nullptr, nullptr, nullptr);
}

} // namespace adodb
