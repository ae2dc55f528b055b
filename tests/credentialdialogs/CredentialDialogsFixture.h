/*
 * Brings up the host, US date formats and a fixed clock before a test and undoes them afterwards.
 * The helpers write rows straight into the host's tables, so a test calls them before it shows the
 * dialog that is to read them. The expiration dialog's answer lands in the shared editor, while
 * the reissue dialog takes only the editor's window handle, as its owner.
 */
#pragma once
// The credential editor's expiration-date and reissue dialogs on a fresh database with the stand-in
// host, answered to a recording editor.
#include "core/AppState.h"
#include "core/Dates.h"
#include "core/Customization.h"
#include "core/Reports.h"
#include "credential/CredentialEditorCallbacks.h"
#include "lifecycle/frmReIssueCredential.h"
#include "lifecycle/frmSetExpirationDate.h"
#include "platform/ui/Ui.h"
#include "support/ComponentHelpers.h"
#include "support/RecordingEditor.h"
#include "support/HostFixture.h"

#include <QLocale>
#include <QVector>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace credentialdialogs_test {

using testsupport::processDeferredDeletes;
using testsupport::reportedProcedures;

class CredentialDialogsTest : public HostFixture {
protected:
    // Set in the constructor so that it holds before HostFixture::SetUp runs.
    CredentialDialogsTest() { options.demoData = false; }
    void SetUp() override
    {
        HostFixture::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        connectComponent();
        // With the clock held here a shortcut has one right answer: seven days on is 3/22/2027
        // 08:30.
        core::SetClockForTests([] { return QDateTime(QDate(2027, 3, 15), QTime(8, 30, 0)); });
    }
    void TearDown() override
    {
        // The dialogs go, deferred deletes included, while the clock, locale and host are still in
        // place.
        frmSetExpirationDate::Unload();
        frmReIssueCredential::Unload();
        processDeferredDeletes();
        core::SetClockForTests({});
        QLocale::setDefault(QLocale::c());
        HostFixture::TearDown();
    }
    void addShortcut(int index, int interval, const QString& offset, const QString& display)
    {
        hostDb().Execute(QStringLiteral("insert into TSCredentialRelativetimes (\"Index\", Interval, OffsetOrTime, Display)"
                                        " values (?, ?, ?, ?)"),
                         {index, interval, offset, display});
    }
    void setFieldType(int fieldNo, int type, const QString& caption)
    {
        // Deleting first leaves one row for the field whether or not it had one.
        hostDb().Execute(QStringLiteral("delete from UserDefinedFieldSetup where FieldNo = ?"), {fieldNo});
        hostDb().Execute(QStringLiteral("insert into UserDefinedFieldSetup (FieldNo, caption, Type) values (?, ?, ?)"),
                         {fieldNo, caption, type});
    }
    void setMessage(int32_t id, const QString& text)
    {
        // An update only: an id without a row stays without one.
        hostDb().Execute(QStringLiteral("update ResourceStrings set DefaultValue = ?, Value = NULL where ResourceID = ?"), {text, id});
    }
    RecordingEditor editor;
};

} // namespace credentialdialogs_test
