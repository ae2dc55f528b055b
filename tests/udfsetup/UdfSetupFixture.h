#pragma once
// The setup of user-defined fields on a fresh database without demo data: the stand-in host, the shared
// connection under the application role, fields 1 to 14, and helpers to arrange persons, templates and
// their values.
#include "support/ComponentHelpers.h"
#include "support/HostFixture.h"

#include "core/AppState.h"

#include <QVariant>
#include <ostream>

// Texts print as text in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

class UdfSetupFixture : public HostFixture {
protected:
    UdfSetupFixture() { options.demoData = false; }
    void SetUp() override
    {
        HostFixture::SetUp();
        if (HasFatalFailure()) return;
        connectComponent();
    }

    void exec(const QString& sql, const QVariantList& params = {}) { hostDb().Execute(sql, params); }
    QVariant scalar(const QString& sql, const QVariantList& params = {})
    {
        auto rs = hostDb().Execute(sql, params);
        return rs.EOF_() ? QVariant() : rs.Fields(0);
    }

    // A person (or person template) with one value row per defined field, all empty.
    void addPerson(int32_t id, bool isTemplate = false)
    {
        exec(QStringLiteral("insert into Users (HostUserId, LastName, FirstName, IsPersonTemplate, TemplateName) values (?, ?, ?, ?, ?)"),
             {id, QStringLiteral("Person%1").arg(id), QStringLiteral("First"), isTemplate ? 1 : 0,
              isTemplate ? QStringLiteral("Template%1").arg(id) : QString()});
        exec(QStringLiteral("insert into UserDefinedFields (UserID, FieldNo, Value) select ?, FieldNo, '' from UserDefinedFieldSetup"),
             {id});
    }
    // Adds field definitions up to `count` (as the stand-in host's procedure does).
    void defineFields(int count)
    {
        const int have = scalar(QStringLiteral("select count(*) from UserDefinedFieldSetup")).toInt();
        for (int f = have + 1; f <= count; ++f)
            exec(QStringLiteral("insert into UserDefinedFieldSetup (FieldNo, caption, Type, Required, color, Tab, ListDefaults,"
                                " AutoSequentialValue) values (?, ?, -1, 0, 0, 1, '', 0)"),
                 {f, QStringLiteral("Field %1").arg(f)});
    }
    // Sets a value; a null QVariant stores NULL.
    void setValue(int32_t person, int field, const QVariant& value)
    {
        exec(QStringLiteral("update UserDefinedFields set Value = ? where UserID = ? and FieldNo = ?"), {value, person, field});
    }
    QVariant valueOf(int32_t person, int field)
    {
        return scalar(QStringLiteral("select Value from UserDefinedFields where UserID = ? and FieldNo = ?"), {person, field});
    }
};
