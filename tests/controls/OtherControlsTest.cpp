// Image lists, toolbar, status bar, progress bar, splitter and the twips of every control.
#include "Support.h"
#include "platform/controls/Controls.h"
#include "platform/window/Window.h"

#include <QAction>
#include <QImage>
#include <QImageWriter>
#include <QSplitter>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace controls;
using controls::test::errorOf;

// Exercises the smaller controls through their public calls and compares what they report back.
// Images, buttons and panels are reached by key or by an index from 1, splitter panes by an index
// from 0. Rejected calls run inside errorOf, which yields the error number to compare. Each test
// builds its own controls, so nothing carries over between tests. The splitter tests share
// MainPanes, which arranges the window and records Resize reports; sizes are set in twips and read
// back with onePixel() as tolerance, because the layout works in whole pixels.
TEST(ImageListTest, PicturesLoadFromFilesAndAnswerByKeyAndIndex)
{
    // The directory and its files disappear when dir goes out of scope, so it has to outlive the
    // AddFile calls below.
    QTemporaryDir dir;
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    const QString ico = dir.filePath("TSRoot.ico");
    ASSERT_TRUE(QImageWriter(ico, "ico").write(picture));
    const QString junk = dir.filePath("broken.ico");
    {
        // The inner block ends the QFile's life, which flushes and closes it before AddFile reads
        // the text from disk.
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }

    ImageList images;
    // The size is set while the list is still empty, because a filled list refuses to change it.
    images.setImageWidth(16);
    images.setImageHeight(16);
    images.ListImages().AddFile(0, "IMGROOT", ico);
    EXPECT_EQ(images.ListImages().Item("IMGROOT").Picture.size(), QSize(16, 16));   // scaled to the list
    EXPECT_EQ(images.ListImages().Item(1).Key, "IMGROOT");
    // A missing file and a file that can't be decoded give different errors. Both calls use the
    // free key IMGSEARCH, so a duplicate key can't be the reason for the refusal.
    EXPECT_EQ(errorOf([&] { images.ListImages().AddFile(0, "IMGSEARCH", dir.filePath("missing.ico")); }), err::FileNotFound);
    EXPECT_EQ(errorOf([&] { images.ListImages().AddFile(0, "IMGSEARCH", junk); }), err::InvalidPicture);
    EXPECT_EQ(images.ListImages().Count(), 1);                                         // nothing added by a failure
    EXPECT_EQ(errorOf([&] { images.ListImages().AddFile(0, "IMGROOT", ico); }), err::KeyNotUnique);
    // Keys compare with case. An unknown key and an index past the end have separate error
    // numbers.
    EXPECT_EQ(errorOf([&] { images.ListImages().Item("imgroot"); }), err::ElementNotFound);
    EXPECT_EQ(errorOf([&] { images.ListImages().Item(2); }), err::IndexOutOfBounds);
    EXPECT_EQ(errorOf([&] { images.setImageWidth(32); }), err::InvalidPropertyValue);  // size is fixed once filled
    EXPECT_FALSE(images.iconOf("IMGROOT").isNull());
    EXPECT_FALSE(images.iconOf(1).isNull());
    // Unlike Item(), iconOf() answers an unknown key or an empty QVariant with a null icon instead
    // of an error.
    EXPECT_TRUE(images.iconOf("NONE").isNull());
    EXPECT_TRUE(images.iconOf(QVariant()).isNull());
}

TEST(ToolbarTest, ButtonsByKeyWithACheckButtonThatKeepsItsState)
{
    Toolbar bar;
    bar.Buttons().Add(0, "SEARCH", "Search").setToolTipText("Search for people");
    Button explore = bar.Buttons().Add(0, "EXPLORE", "Explore", tbrCheck);
    EXPECT_EQ(errorOf([&] { bar.Buttons().Add(0, "SEARCH", "Again"); }), err::KeyNotUnique);
    EXPECT_EQ(errorOf([&] { bar.Buttons().Item("search"); }), err::ElementNotFound);
    EXPECT_EQ(bar.Buttons().Item(2), explore);
    EXPECT_GT(bar.Height(), 0);

    QStringList clicks;
    // The value is read inside the handler, so the list shows the state a button already has when
    // ButtonClick arrives.
    QObject::connect(&bar, &Toolbar::ButtonClick, [&](const Button& b) {
        clicks << QString("%1 %2").arg(b.Key()).arg(b.Value());
    });
    explore.setValue(tbrPressed);                  // set by code: no click
    EXPECT_TRUE(clicks.isEmpty());
    // trigger() toggles a check button: explore was pressed by code, so this click releases it and
    // reports 0. The plain SEARCH button holds no state and reports 0 as well.
    explore.action()->trigger();                   // the operator releases it
    bar.Buttons().Item("SEARCH").action()->trigger();
    EXPECT_EQ(clicks, (QStringList{"EXPLORE 0", "SEARCH 0"}));
    EXPECT_EQ(explore.Value(), tbrUnpressed);
    EXPECT_EQ(bar.Buttons().Item("SEARCH").ToolTipText(), "Search for people");

    explore.setEnabled(false);
    EXPECT_FALSE(explore.Enabled());
    bar.Buttons().Remove("EXPLORE");
    // explore still refers to the removed button; using it raises an error rather than reaching a
    // deleted object.
    EXPECT_EQ(errorOf([&] { explore.Caption(); }), err::ControlDeleted);
}

TEST(StatusBarTest, PanelsByIndexAndKey)
{
    StatusBar bar;
    const char* texts[] = {"Loading...", "Assigned Credentials:", "Unassigned Credentials:", "Guest Credentials:", ""};
    // The panels are added without keys, and several keyless panels don't count as duplicates of
    // each other.
    for (const char* t : texts) bar.Panels().Add(0, {}, t);
    bar.Panels().Item(5).setAutoSize(sbrSpring);
    bar.Panels().Item(1).setToolTipText("Total number people in database");
    // The trailing space has to survive: Text() returns exactly what was set.
    bar.Panels().Item(1).setText("Persons: 12 ");
    EXPECT_EQ(bar.Panels().Count(), 5);
    EXPECT_EQ(bar.Panels().Item(1).Text(), "Persons: 12 ");
    EXPECT_EQ(bar.Panels().Item(2).Text(), "Assigned Credentials:");
    EXPECT_EQ(bar.Panels().Item(1).ToolTipText(), "Total number people in database");
    EXPECT_EQ(errorOf([&] { bar.Panels().Item(6); }), err::IndexOutOfBounds);
    bar.Panels().Add(0, "CLOCK", "12:00");
    // Five panels were there before, so the appended one gets index 6, the index that was refused
    // just above.
    EXPECT_EQ(bar.Panels().Item("CLOCK").Index(), 6);
    bar.Panels().Item(2).setWidth(3000);
    EXPECT_EQ(bar.Panels().Item(2).Width(), 3000);

    // Aligned to the bottom, the bar keeps to its parent's bottom edge.
    QWidget window;
    window.resize(400, 300);
    auto* docked = new StatusBar(&window);
    docked->Panels().Add(0, {}, "x");
    docked->setAlign(vbAlignBottom);
    window.show();
    // Resizing after show() makes the docked bar follow its parent; its first placement alone
    // would not prove that.
    window.resize(500, 320);
    QCoreApplication::processEvents();
    // QRect::bottom() is the last row inside the rectangle, so a window 320 pixels high ends at
    // 319.
    EXPECT_EQ(docked->geometry().bottom(), 319);
    EXPECT_EQ(docked->width(), 500);
}

TEST(ProgressBarTest, ValueStaysWithinMinAndMax)
{
    ProgressBar bar;
    bar.setMax(10);
    bar.setValue(10);
    // The cases run in order on one bar with Value 10, and 0 stands for no error. Min 10 would
    // meet Max 10 and Max 0 would meet Min 0; both are refused, so the range may not become empty.
    struct Case { std::function<void()> change; int error; } cases[] = {
        {[&] { bar.setValue(11); }, err::InvalidPropertyValue},
        {[&] { bar.setValue(-1); }, err::InvalidPropertyValue},
        {[&] { bar.setMin(10); }, err::InvalidPropertyValue},
        {[&] { bar.setMax(0); }, err::InvalidPropertyValue},
        {[&] { bar.setValue(0); }, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.change), c.error);
    bar.setValue(8);
    bar.setMax(5);                                  // a lower Max pulls Value down with it
    EXPECT_EQ(bar.Value(), 5);
}

namespace {
// The main window's arrangement: tree | people above, credentials | person editor on the right.
struct MainPanes {
    // The window comes first because members are initialised in declaration order and the next two
    // take its address. As their parent it also deletes them.
    QWidget window;
    Splitter* splitter = new Splitter(&window);
    StatusBar* status = new StatusBar(&window);
    QList<QList<int>> resizes;

    MainPanes()
    {
        status->Panels().Add(0, {}, "Loading...");
        status->setAlign(vbAlignBottom);
        splitter->setAutoSize(1);
        // Connected before the first layout, so reports caused by showing the window may land in
        // resizes too.
        QObject::connect(splitter, &Splitter::Resize, [this](const QList<int>& panes) { resizes.append(panes); });
        // At 96 dpi a pixel is 15 twips, which makes the window 837 by 600 pixels.
        window.resize(platform::window::twipsToPixelsX(12555), platform::window::twipsToPixelsY(9000));
    }
    int height(int pane) const { return splitter->Panes(pane).Height(); }
    void show()
    {
        window.show();
        // A failed ASSERT_TRUE leaves only show(); the calling test carries on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
    }
};
// Pixel rounding: a height read back in twips is within one pixel of what was asked.
int onePixel() { return platform::window::pixelsToTwipsY(1) + 1; }
} // namespace

TEST(SplitterTest, PaneHeightsMinimumsAndTheLockedPane)
{
    MainPanes m;
    auto& tree = m.splitter->Panes(0);
    auto& credentials = m.splitter->Panes(2);
    auto& editor = m.splitter->Panes(3);
    tree.setHeight(400);                 // before the first layout: kept, applied when shown
    tree.setMinHeight(400);
    credentials.setMinHeight(1645);
    editor.setHeight(4000);
    editor.setLockHeight(true);
    EXPECT_EQ(tree.Height(), 400);
    m.show();

    // 400 twips are 26.7 pixels at 96 dpi. A pane of 27 pixels reads back as 405, inside the
    // tolerance of 16.
    EXPECT_NEAR(m.height(0), 400, onePixel());
    EXPECT_NEAR(m.height(3), 4000, onePixel());
    EXPECT_EQ(m.splitter->Panes(1).Width(), m.splitter->Panes(0).Width());   // one left column
    EXPECT_EQ(m.splitter->Panes(0).Left(), 0);
    EXPECT_GT(m.splitter->Panes(2).Left(), 0);
    EXPECT_LT(m.splitter->geometry().bottom(), m.status->geometry().top());  // above the status bar

    // The window grows: the locked editor keeps its height, the credentials take the change.
    const int credentialsBefore = m.height(2);
    m.window.resize(m.window.width() + 50, m.window.height() + 120);
    QCoreApplication::processEvents();
    EXPECT_NEAR(m.height(3), 4000, onePixel());
    EXPECT_GT(m.height(2), credentialsBefore);
    EXPECT_NEAR(m.height(0), 400, onePixel());                                // the tree pane keeps its height too

    // Asked heights are clamped: not below the minimum, not beyond what the other panes' minimums leave.
    tree.setHeight(100);
    EXPECT_NEAR(m.height(0), 400, onePixel());
    // Far more than the window holds, yet this is clamped without an error; only the negative
    // height below is refused.
    credentials.setHeight(100000);
    EXPECT_NEAR(m.height(3), 4000, onePixel()) << "the locked pane gives nothing";
    EXPECT_EQ(errorOf([&] { tree.setHeight(-1); }), err::InvalidPropertyValue);
    EXPECT_EQ(errorOf([&] { m.splitter->Panes(4); }), err::IndexOutOfBounds);
    // handle(1) is the bar between a splitter's first two widgets, as handle(0) is hidden. The
    // check holds when at least one of the two bars is disabled.
    EXPECT_FALSE(m.splitter->findChildren<QSplitter*>().at(1)->handle(1)->isEnabled() &&
                 m.splitter->findChildren<QSplitter*>().at(2)->handle(1)->isEnabled());   // the editor's bar is fixed
}

TEST(SplitterTest, OpeningAndCollapsingTheTreePaneReportsEveryPane)
{
    MainPanes m;
    m.splitter->Panes(0).setMinHeight(400);
    m.show();
    // Drops whatever the first layout reported, so that only the two height changes below are
    // counted.
    m.resizes.clear();
    m.splitter->Panes(0).setHeight(400 + 800);     // toolbar + remembered tree height
    EXPECT_NEAR(m.height(0), 1200, onePixel());
    m.splitter->Panes(0).setHeight(400);           // collapsed to the toolbar
    EXPECT_NEAR(m.height(0), 400, onePixel());
    ASSERT_EQ(m.resizes.size(), 2);
    // A report names all four panes, although only the height of pane 0 was set.
    EXPECT_EQ(m.resizes.front(), (QList<int>{0, 1, 2, 3}));
}

TEST(TwipsTest, ControlsConvertAtOnePlace)
{
    QWidget parent;
    auto* box = new PictureBox(&parent);
    // Left, top, width and height in twips: at 96 dpi this is 96, 48, 192 and 24 pixels.
    box->Move(1440, 720, 2880, 360);
    const QRect px = box->geometry();
    EXPECT_EQ(px, QRect(platform::window::twipsToPixelsX(1440), platform::window::twipsToPixelsY(720),
                        platform::window::twipsToPixelsX(2880), platform::window::twipsToPixelsY(360)));
    // 1440 twips make one logical inch, so the result must equal the screen's logical dpi.
    EXPECT_EQ(platform::window::twipsToPixelsX(1440), qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchX()));
    EXPECT_NEAR(box->Width(), 2880, platform::window::pixelsToTwipsX(1));
    EXPECT_EQ(box->ScaleLeft(), 0);
    EXPECT_NEAR(box->ScaleHeight(), 360, platform::window::pixelsToTwipsY(1));
}
