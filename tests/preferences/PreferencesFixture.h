/*
 * Gives each test a loaded host with an empty set of demo data, a clock stopped at 08:30:12 and US
 * English as the default locale, and takes these down again in reverse. Tests seed and read the
 * tables directly through hostDb(), so what a dialog shows or stores is checked against the
 * database and not against the dialog's own state. A dialog opened modally ends up in the hook set
 * by scriptDialogs(), which hands it to the callback the test has stored. Rows must be seeded
 * before the Preferences dialog is first used, because it fills its list when it loads.
 */
#pragma once
// The Preferences dialog and the shortcut dialog on a fresh database with the stand-in host: the
// shared connection under the application role, a fixed clock, scripted boxes and modal dialogs.
#include "core/AppState.h"
#include "core/Customization.h"
#include "core/Dates.h"
#include "core/FormUtils.h"
#include "core/Reports.h"
#include "platform/controls/ListView.h"
#include "platform/ui/Ui.h"
#include "setup/frmAddEditRelativeTime.h"
#include "setup/frmPreferences.h"
#include "support/ComponentHelpers.h"
#include "support/HostFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace preferences_test {

using testsupport::processDeferredDeletes;
using testsupport::reportedProcedures;

// One table row as plain values, so that whole lists can be compared with a single EXPECT_EQ.
struct StoredShortcut {
    int index = 0;
    int interval = 0;
    QString offset, display;
    bool operator==(const StoredShortcut& o) const
    {
        return index == o.index && interval == o.interval && offset == o.offset && display == o.display;
    }
};
// GoogleTest finds this operator through the namespace and prints readable rows when a comparison
// fails.
inline std::ostream& operator<<(std::ostream& os, const StoredShortcut& s)
{
    return os << "{" << s.index << ", " << s.interval << ", \"" << s.offset.toStdString() << "\", \""
              << s.display.toStdString() << "\"}";
}

class PreferencesTest : public HostFixture {
protected:
    // Set in the constructor, because HostFixture::SetUp runs later and must already find the
    // option.
    PreferencesTest() { options.demoData = false; }
    void SetUp() override
    {
        HostFixture::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        connectComponent();
        // The seconds are not zero, so a text such as "08:30" also shows that they are dropped.
        core::SetClockForTests([] { return QDateTime(QDate(2027, 3, 15), QTime(8, 30, 12)); });
    }
    void TearDown() override
    {
        // The dialogs go first, while the clock, the locale and the host they were loaded with are
        // still in place; the deferred deletes are then run at once, so no window outlives the
        // host.
        frmAddEditRelativeTime::Unload();
        frmPreferences::Unload();
        processDeferredDeletes();
        core::SetClockForTests({});
        QLocale::setDefault(QLocale::c());
        HostFixture::TearDown();
    }

    // Index is quoted because it is an SQL keyword. Nothing checks the interval, so a test can
    // store a code the dialog does not offer.
    void addShortcut(int index, int interval, const QString& offset, const QString& display)
    {
        hostDb().Execute(QStringLiteral("insert into TSCredentialRelativetimes (\"Index\", Interval, OffsetOrTime, Display)"
                                        " values (?, ?, ?, ?)"),
                         {index, interval, offset, display});
    }
    // The explicit order makes the result independent of the order of insertion.
    QVector<StoredShortcut> storedShortcuts()
    {
        QVector<StoredShortcut> rows;
        auto rs = hostDb().Execute(QStringLiteral(
            "select \"Index\", Interval, OffsetOrTime, Display from TSCredentialRelativetimes order by \"Index\""));
        for (; !rs.EOF_(); rs.MoveNext())
            rows.append({rs.Fields(0).toInt(), rs.Fields(1).toInt(), rs.Fields(2).toString(), rs.Fields(3).toString()});
        return rows;
    }
    // A missing row gives an invalid QVariant, which isValid() tells apart from a stored text or
    // number.
    QVariant preference(const QString& name)
    {
        auto rs = hostDb().Execute(QStringLiteral("select Value from TSPreferences where Name = ?"), {name});
        return rs.EOF_() ? QVariant() : rs.Fields(0);
    }
    // Deleting first makes this a replacement; a null value stops there and leaves the preference
    // without a row.
    void setPreference(const QString& name, const QVariant& value)
    {
        hostDb().Execute(QStringLiteral("delete from TSPreferences where Name = ?"), {name});
        if (!value.isNull()) hostDb().Execute(QStringLiteral("insert into TSPreferences (Name, Value) values (?, ?)"), {name, value});
    }
    void setFieldType(int fieldNo, int type, const QString& caption)
    {
        hostDb().Execute(QStringLiteral("delete from UserDefinedFieldSetup where FieldNo = ?"), {fieldNo});
        hostDb().Execute(QStringLiteral("insert into UserDefinedFieldSetup (FieldNo, caption, Type) values (?, ?, ?)"),
                         {fieldNo, caption, type});
    }
    struct PrintDefaults {
        int enable = 0, maximum = 0, confirmation = 0;
        bool operator==(const PrintDefaults& o) const
        {
            return enable == o.enable && maximum == o.maximum && confirmation == o.confirmation;
        }
    };
    // The credential must exist, since the fields are read without a test for an empty result.
    PrintDefaults printDefaults(int credentialId = 1)
    {
        auto rs = hostDb().Execute(QStringLiteral("select PrintControlEnable, PrintControlMax, PrintControlConfirmation"
                                                  " from UserCredentials where CredentialId = ?"),
                                   {credentialId});
        return {rs.Fields(0).toInt(), rs.Fields(1).toInt(), rs.Fields(2).toInt()};
    }

    // The texts of one list row: interval name, offset, display, code.
    static QStringList rowTexts(const controls::ListItem& item)
    {
        return {item.Text(), item.SubItems(1), item.SubItems(2), item.SubItems(3)};
    }
    // List items count from 1, while the returned vector counts from 0.
    static QVector<QStringList> listRows(controls::ListView& list)
    {
        QVector<QStringList> rows;
        for (int i = 1; i <= list.ListItems().Count(); ++i) rows.append(rowTexts(list.ListItems().Item(i)));
        return rows;
    }

    // The modal dialogs, as the operator works them: the shortcut dialog by `onShortcut` (which answers
    // its buttons), the Preferences dialog by `onPreferences`.
    std::function<void(frmAddEditRelativeTime&)> onShortcut;
    std::function<void(frmPreferences&)> onPreferences;
    // The callbacks are looked up at each showing, so a test may replace them between two showings
    // without calling this again. With no callback set the dialog returns at once. The modal
    // result is 0 in each case, so outcomes are read from the dialog's fields or the tables.
    void scriptDialogs()
    {
        boxes.onModal = [this](QDialog* d) {
            if (auto* s = qobject_cast<frmAddEditRelativeTime*>(d)) {
                if (onShortcut) onShortcut(*s);
            } else if (auto* p = qobject_cast<frmPreferences*>(d)) {
                if (onPreferences) onPreferences(*p);
            }
            return 0;
        };
    }
};

} // namespace preferences_test
