// The stand-in print engine: the demo site's badges to a PDF file in the build folder, one page per
// badge with a badge template, the same pages in the preview, and the single badge of the editor.
#include "BadgePrintingFixture.h"

#include "lifecycle/BadgeTemplates.h"

#include <QCoreApplication>
#include <QFile>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>

namespace {

using namespace typelib;

// Counts page objects in the file's raw bytes, so it relies on them being written uncompressed. A
// file that cannot be opened gives -1, which no expected page count can equal.
int pdfPageCount(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray data = file.readAll();
    // The lookahead leaves out "/Type /Pages", the page tree node, which would otherwise add to
    // the count.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    return int(QString::fromLatin1(data).count(page));
}

class PrintEngineTest : public BadgePrintingTest {
protected:
    void SetUp() override
    {
        BadgePrintingTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it is checked here
        // before the database is used.
        if (HasFatalFailure()) return;
        useStandInEngine();
        // The left join keeps credentials whose template names no canvas, with a null CanvasId.
        // They go into `all` but not into `withBadge`, and the order by id makes `all[i]` match
        // the run's i-th status.
        auto rs = hostDb().Execute(QStringLiteral("select c.CredentialId, d.CanvasId from UserCredentials c"
                                                  " left join DRW_Canvases d on d.CanvasId = c.HostBadgeTemplate"
                                                  " where c.IsTemplate = 0 order by c.CredentialId"));
        for (; !rs.EOF_(); rs.MoveNext()) {
            all.append(rs.Fields(0).toInt());
            if (!rs.Fields(1).isNull()) withBadge.append(rs.Fields(0).toInt());
        }
    }
    QVector<int32_t> all, withBadge;
};

TEST_F(PrintEngineTest, TheDemoSitesBadgesPrintToAPdfFileOnePagePerBadge)
{
    ASSERT_FALSE(withBadge.isEmpty());
    ASSERT_LT(withBadge.size(), all.size());   // the demo has credentials without a badge template
    const QString pdf = QCoreApplication::applicationDirPath() + QStringLiteral("/demo-badges.pdf");
    // A file left by an earlier run could otherwise satisfy the page count.
    QFile::remove(pdf);
    QString dialogName;
    // The fixture passes on dialogs other than the result window. Here the print dialog is
    // accepted after its printer is pointed at the PDF file, and any other dialog is rejected.
    otherModal = [&](QDialog* dialog) {
        auto* print = qobject_cast<QPrintDialog*>(dialog);
        if (!print) return int(QDialog::Rejected);
        dialogName = dialog->objectName();
        print->printer()->setOutputFormat(QPrinter::PdfFormat);
        print->printer()->setOutputFileName(pdf);
        return int(QDialog::Accepted);
    };
    QVector<int32_t> ids = all;
    bool preview = false;
    QWidget* owner = nullptr;
    mPublic::PrintBadgeTemplateV25(owner, ids, preview);

    EXPECT_EQ(dialogName, QStringLiteral("BadgePrint"));
    EXPECT_EQ(pdfPageCount(pdf), withBadge.size());
    ASSERT_EQ(finalStatuses.size(), all.size());
    // A credential without a canvas ends as TSPS_Error but does not stop the others from printing.
    for (int i = 0; i < all.size(); ++i)
        EXPECT_EQ(finalStatuses[i], withBadge.contains(all[i]) ? TSPS_SUCCESS : TSPS_Error) << all[i];
    for (int32_t id : withBadge) EXPECT_EQ(counters(id).first, 1) << id;
}

// Cancelling still uses up an attempt: each badge ends with count 0 and attempts 1.
TEST_F(PrintEngineTest, ACancelledPrintDialogPrintsNothing)
{
    otherModal = [](QDialog*) { return int(QDialog::Rejected); };
    // Two statuses are expected below, so the demo data must hold at least two badges with a
    // template.
    QVector<int32_t> ids = withBadge.mid(0, 2);
    bool preview = false;
    QWidget* owner = nullptr;
    mPublic::PrintBadgeTemplateV25(owner, ids, preview);
    EXPECT_EQ(finalStatuses, QVector<TSPrintStatus>(2, TSPS_Error));
    for (int32_t id : ids) EXPECT_EQ(counters(id), std::make_pair(0, 1));
}

TEST_F(PrintEngineTest, ThePreviewShowsTheSamePages)
{
    // Both cases use the same stored counters, so their order matters: the closed preview must
    // leave the count at 0 before the printed one raises it to 1.
    struct Case {
        const char* name;
        int answer;                 // Rejected: closed; Accepted: printed from the preview
        TSPrintStatus withBadgeStatus;
        int count;
    } cases[] = {
        {"closed", QDialog::Rejected, TSPS_Preview, 0},
        {"printed from the preview", QDialog::Accepted, TSPS_SUCCESS, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stays at -1, and so fails the comparison, if no preview dialog appears.
        int pages = -1;
        otherModal = [&](QDialog* dialog) {
            auto* previewDialog = qobject_cast<QPrintPreviewDialog*>(dialog);
            if (!previewDialog) return int(QDialog::Rejected);
            auto* widget = previewDialog->findChild<QPrintPreviewWidget*>();
            if (!widget) return int(QDialog::Rejected);
            // updatePreview() emits paintRequested, which has the pages drawn before they are
            // counted.
            widget->updatePreview();
            pages = widget->pageCount();
            return c.answer;
        };
        QVector<int32_t> ids = all;
        bool preview = true;
        QWidget* owner = nullptr;
        mPublic::PrintBadgeTemplateV25(owner, ids, preview);
        EXPECT_EQ(pages, withBadge.size());
        ASSERT_EQ(finalStatuses.size(), all.size());
        // Credentials without a canvas end as TSPS_Preview here even when the preview is printed,
        // unlike the TSPS_Error of a direct print.
        for (int i = 0; i < all.size(); ++i)
            EXPECT_EQ(finalStatuses[i], withBadge.contains(all[i]) ? c.withBadgeStatus : TSPS_Preview) << all[i];
        EXPECT_EQ(counters(withBadge.first()).first, c.count);
    }
}

TEST_F(PrintEngineTest, TheSingleBadgeUsesTheValuesGiven)
{
    const QString pdf = QCoreApplication::applicationDirPath() + QStringLiteral("/single-badge.pdf");
    QFile::remove(pdf);
    otherModal = [&](QDialog* dialog) {
        auto* print = qobject_cast<QPrintDialog*>(dialog);
        if (!print) return int(QDialog::Rejected);
        print->printer()->setOutputFormat(QPrinter::PdfFormat);
        print->printer()->setOutputFileName(pdf);
        return int(QDialog::Accepted);
    };
    // Only the owner is given, so print control is off and neither a maximum nor a confirmation
    // plays a part.
    Row row{1};
    row.badgeTemplate = 0;   // the stored row has none; the editor's value names the employee badge
    const int32_t id = addCredential(row);
    // The stored template is 0 and the one passed is 1, so a page can come only from the passed
    // value.
    printSingle(id, row, false, 1);
    EXPECT_EQ(pdfPageCount(pdf), 1);
    EXPECT_EQ(finalStatuses, QVector<TSPrintStatus>{TSPS_SUCCESS});

    // A badge template that names no canvas: nothing printed, nothing reported.
    QFile::remove(pdf);
    printSingle(id, row, false, 0);
    EXPECT_FALSE(QFile::exists(pdf));
    // onModal clears the statuses at each showing, so this one belongs to the second print.
    EXPECT_EQ(finalStatuses, QVector<TSPrintStatus>{TSPS_Error});
}

} // namespace
