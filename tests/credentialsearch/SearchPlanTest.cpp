// The searches of the find dialogs find their rows by the index of the value searched for on a database
// without statistics (as every database is until someone gathers them): a search of a million
// credentials reads its few rows, not every credential by the template flag's or the owner's index.
#include "SearchFixture.h"

#include "credentialops/frmFindAndAssignCard.h"
#include "credentialops/frmFindCard.h"

namespace {

using credentialops::CredentialSearchDialog;
using credentialops::frmFindAndAssignCard;
using credentialops::frmFindCard;

class SearchPlanTest : public SearchFixture {
protected:
    // The engine's plan for the statement, its values written in as literals (they are the test's own).
    QString planOf(const CredentialSearchDialog::Condition& condition)
    {
        QString sql = CredentialSearchDialog::ResultStatement(condition);
        for (const QVariant& v : condition.values) {
            const qsizetype at = sql.indexOf(QLatin1Char('?'));
            const QString literal = v.typeId() == QMetaType::QString
                ? QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'')
                : v.toString();
            sql.replace(at, 1, literal);
        }
        adodb::Connection& db = *core::g_DBConnection;
        const bool pg = db.engine() == adodb::Engine::PostgreSQL;
        // A table this small is read whole on PostgreSQL whatever its indexes; among the indexes the
        // choice is the one a large table gets.
        if (pg) db.Execute(QStringLiteral("set enable_seqscan = off"));
        QStringList lines;
        for (auto rs = db.Execute((pg ? QStringLiteral("explain ") : QStringLiteral("explain query plan ")) + sql); !rs.EOF_();
             rs.MoveNext())
            lines << rs.Fields(rs.FieldCount() - 1).toString();
        if (pg) db.Execute(QStringLiteral("set enable_seqscan = on"));
        return lines.join(QLatin1Char('\n')).toLower();
    }
};

TEST_F(SearchPlanTest, EverySearchForAValueUsesThatValuesIndex)
{
    // A few rows of each kind, no statistics gathered.
    for (int n = 0; n < 20; ++n)
        credential({{"HostUserId", n % 2 ? -1 : kPerson}, {"IsTemplate", n % 5 == 0 ? 1 : 0}, {"IDF", 2},
                    {"HostCardStamp", QStringLiteral("S%1").arg(n)}, {"VorkaCode", QStringLiteral("9%1").arg(n)},
                    {"KPCode", stored("4321")}});
    struct Case {
        const char* what;
        CredentialSearchDialog::Condition condition;
        const char* index;
    } cases[] = {
        {"find: card stamp", frmFindCard::SearchCondition(frmFindCard::CardNumber, QStringLiteral("S7")), "ix_usercredentials_cardstamp"},
        {"find: VORKA code", frmFindCard::SearchCondition(frmFindCard::Vorka, QStringLiteral("97")), "ix_usercredentials_vorka"},
        {"find: PIN", frmFindCard::SearchCondition(frmFindCard::Pin, QStringLiteral("4321")), "ix_usercredentials_kpcode"},
        {"assign: card stamp", frmFindAndAssignCard::SearchCondition(frmFindAndAssignCard::CardNumber, QStringLiteral("S7")),
         "ix_usercredentials_cardstamp"},
        {"assign: VORKA code", frmFindAndAssignCard::SearchCondition(frmFindAndAssignCard::Vorka, QStringLiteral("97")),
         "ix_usercredentials_vorka"},
        {"assign: PIN", frmFindAndAssignCard::SearchCondition(frmFindAndAssignCard::Pin, QStringLiteral("4321")),
         "ix_usercredentials_kpcode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString plan = planOf(c.condition);
        EXPECT_TRUE(plan.contains(QLatin1String(c.index))) << plan.toStdString();
    }
}

} // namespace
