#pragma once
// The setup window loaded on a fresh database with fields 1 to 16 and a few persons, shown (so its
// cells can be clicked) but not in a modal loop, with the setup's lock taken as the main window takes it.
#include "UdfSetupFixture.h"

#include "core/Locks.h"
#include "host/SchemaWords.h"
#include "host/SetUp.h"
#include "platform/controls/FlexGrid.h"
#include "setup/frmExistingUDFValidation.h"
#include "setup/frmUDFSetup.h"
#include "support/FlexGridInput.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableWidget>

class UdfSetupDialogFixture : public UdfSetupFixture {
protected:
    void SetUp() override
    {
        UdfSetupFixture::SetUp();
        if (HasFatalFailure()) return;
        defineFields(16);
        for (int id : {301, 302}) addPerson(id);
    }
    void TearDown() override
    {
        frmExistingUDFValidation::Unload();
        frmUDFSetup::Unload();
        testsupport::processDeferredDeletes();
        host::RegisterProcedures();   // a test may have put a procedure of its own in place of the host's
        UdfSetupFixture::TearDown();
    }

    // Takes the lock and loads the window; False when the load failed.
    bool open()
    {
        if (!mPublic::LockComponent(101, 0, true, QString())) return false;
        frmUDFSetup& w = frmUDFSetup::instance();
        w.setParentWindow(parent->hwnd());
        if (!w.Form_Load()) return false;
        w.show();
        return true;
    }
    frmUDFSetup& dialog() { return frmUDFSetup::instance(); }
    controls::FlexGrid& grid() { return *frmUDFSetup::instance().grdTable; }
    // Clicks a cell as drawn, scrolling it into view first.
    void click(int row, int col)
    {
        if (row > 0) grid().table()->scrollToItem(grid().table()->item(row - 1, col));
        ASSERT_TRUE(testsupport::clickCell(grid(), row, col)) << row << "/" << col;
    }
    QString cell(int row, int col) { return grid().TextMatrix(row, col); }
    bool setupLockHeld()
    {
        for (const auto& lock : host->locks())
            if (lock.componentId == 101 && lock.rowId == 0) return true;
        return false;
    }
    QString field(int no, const char* column)
    {
        return scalar(QStringLiteral("select %1 from UserDefinedFieldSetup where FieldNo = ?").arg(QLatin1String(column)), {no})
            .toString();
    }
    int fieldCount() { return scalar(QStringLiteral("select count(*) from UserDefinedFieldSetup")).toInt(); }
    QStringList messageTexts() const { return boxes.texts(); }
};
