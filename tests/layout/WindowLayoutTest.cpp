// Every window of the component and of the stand-in host, opened as the operator opens it, shows every
// caption whole and every control where it can be seen and reached, on each of its tabs.
#include "layout/LayoutFixture.h"

#include "core/Prompts.h"
#include "core/frmShowList.h"
#include "credential/frmCredential.h"
#include "credentialops/frmAssignPersonToCredential.h"
#include "credentialops/frmCredentialsFromMultiplePeople.h"
#include "credentialops/frmFindAndAssignCard.h"
#include "credentialops/frmFindCard.h"
#include "host/HostParent.h"
#include "host/PersonSearchDialogs.h"
#include "host/StandInDeviceConfig.h"
#include "host/StandInIdScanner.h"
#include "host/StandInImagePreview.h"
#include "lifecycle/frmBadgePrintConfirmation.h"
#include "lifecycle/frmBatchEnroll.h"
#include "lifecycle/frmConcatenateUDFs.h"
#include "lifecycle/frmCredentialTemplateList.h"
#include "lifecycle/frmDefineFunction.h"
#include "lifecycle/frmLinkedTemplateConfirmation.h"
#include "lifecycle/frmReIssueCredential.h"
#include "lifecycle/frmSetExpirationDate.h"
#include "mainview/MainMenus.h"
#include "mainview/PersonWindows.h"
#include "person/frmGroupEdit.h"
#include "person/frmPersonTemplate.h"
#include "person/frmPersonTemplateList.h"
#include "host/app/CredentialTemplatesMenu.h"
#include "platform/controls/TabControl.h"
#include "platform/controls/TabStrip.h"
#include "setup/frmAddEditRelativeTime.h"
#include "setup/frmExistingUDFValidation.h"
#include "setup/frmPreferences.h"
#include "setup/frmUDFSetup.h"
#include "typelib/PersonTemplate.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <cxxabi.h>
#include <cstdlib>
#include <functional>
#include <typeinfo>

using namespace layout_test;

namespace {

// The class a window was made as, without its namespace.
QString classOf(const QWidget* widget)
{
    // typeid on the dereferenced pointer gives the class the object was made as, not QWidget. A
    // name that cannot be demangled is used raw. The buffer belongs to the caller and comes from
    // malloc, hence free, which also accepts null. The last section drops the namespace:
    // host::HostWindow becomes HostWindow.
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(*widget).name(), nullptr, nullptr, &status);
    QString out = QString::fromLatin1(status == 0 && name ? name : typeid(*widget).name());
    std::free(name);
    return out.section(QStringLiteral("::"), -1);
}

// The window classes the component and the stand-in host define: every class in src/ and host/ made
// from a Qt window class or from one of the component's own dialog bases.
QSet<QString> declaredWindowClasses()
{
    // MultilineOption lets ^ match at the start of each line, so only a class written from the
    // first column is found, with its base named on the declaration. "class frmX final : public
    // QDialog" yields frmX. A class made from a base not in this list goes unnoticed, so a new
    // dialog base has to be added here.
    static const QRegularExpression declaration(
        QStringLiteral(R"(^class\s+(\w+)\s*(?:final\s*)?:\s*public\s+(QDialog|QWidget|QMainWindow|CredentialSearchDialog)\b)"),
        QRegularExpression::MultilineOption);
    QSet<QString> classes;
    for (const char* folder : {"src", "host"}) {
        QDirIterator it(QStringLiteral(TESSIVAR_SOURCE_DIR "/") + QLatin1String(folder), {QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.contains(QStringLiteral("/platform/"))) continue;   // the controls, not windows
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) continue;
            auto matches = declaration.globalMatch(QString::fromUtf8(file.readAll()));
            while (matches.hasNext()) classes.insert(matches.next().captured(1));
        }
    }
    return classes;
}

// Classes of that kind that are no window of their own, with the reason.
const QMap<QString, QString>& notWindows()
{
    // Only the keys are looked up, in the search for missing classes at the end of the test. The
    // reasons are there for the reader.
    static const QMap<QString, QString> reasons{
        {QStringLiteral("MhStretch"), QStringLiteral("the designer's handle, inside a window")},
        {QStringLiteral("frmCredentialPopupMenu"), QStringLiteral("holds the credential menu; never shown itself")},
        {QStringLiteral("CredentialSearchDialog"), QStringLiteral("the base of the two credential search windows")},
    };
    return reasons;
}

// Collects the layout faults and the class names of the windows it has checked while the test
// walks its list. checkOpened runs an opener and finds the new windows, checkWindow examines one
// window tab by tab, and hideOthers clears the screen before the next entry.
class WindowLayoutTest : public LayoutTest {
protected:
    // The demo's own field names, persons and customised captions (its tabs' names), as the demo starts.
    WindowLayoutTest()
    {
        // Set in the constructor because googletest runs it before SetUp, so the options are in
        // place when the fixture starts.
        options.demo.small = false;
        options.settings.enableCustomize = true;
    }

    void TearDown() override
    {
        // The handler set by checkOpened holds references to that call's locals, so it goes before
        // anything below can raise a dialog.
        boxes.onModal = {};
        for (QWidget* w : extraWindows) delete w;
        extraWindows.clear();
        // These windows are reached through static functions and not through the fixture, so
        // nothing here owns them. A window of that kind newly added to the test's list needs its
        // line here too, or it may reach into the next test.
        frmCredential::Unload();
        credentialops::frmFindCard::Unload();
        credentialops::frmFindAndAssignCard::Unload();
        credentialops::frmCredentialsFromMultiplePeople::Unload();
        frmAssignPersonToCredential::Unload();
        frmGroupEdit::Unload();
        frmPersonTemplate::Unload();
        frmPersonTemplateList::Unload();
        frmBatchEnroll::Unload();
        frmCredentialTemplateList::Unload();
        frmLinkedTemplateConfirmation::Unload();
        frmBadgePrintConfirmation::Unload();
        frmSetExpirationDate::Unload();
        frmConcatenateUDFs::Unload();
        frmDefineFunction::Unload();
        frmReIssueCredential::Unload();
        frmPreferences::Unload();
        frmAddEditRelativeTime::Unload();
        frmUDFSetup::Unload();
        frmExistingUDFValidation::Unload();
        dlgPrompt::Unload();
        frmMultiChoice::Unload();
        frmShowList::Unload();
        // Deletions that were put off run now, while the base fixture they may refer to still
        // stands.
        testsupport::processDeferredDeletes();
        LayoutTest::TearDown();
    }

    // Checks the window as shown, and once for each tab of its tab controls.
    void checkWindow(QWidget* window, const QString& name)
    {
        // Faults are gathered and not asserted here, so one bad tab does not stop the rest of the
        // walk.
        const auto pass = [&](const QString& where) {
            faults << layoutcheck::check(window, where);
            // TESSIVAR_LAYOUT_SHOTS=<folder> keeps a picture of each window and tab checked, to look at.
            const QString shots = qEnvironmentVariable("TESSIVAR_LAYOUT_SHOTS");
            // Each run of other characters becomes one underscore: "main window [General]" is
            // saved as main_window_General_.png. Names that differ only in such characters share a
            // file, and the later picture replaces the earlier. The copy is needed because replace
            // changes the string in place.
            if (!shots.isEmpty())
                window->grab().save(QDir(shots).filePath(QString(where).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")),
                                                                                QStringLiteral("_")) +
                                                         QStringLiteral(".png")));
        };
        // A fatal assertion returns from this function only. The caller goes on, and opened stays
        // as it was.
        ASSERT_TRUE(window) << name.toStdString() << " did not open";
        opened = true;
        // A child of a hidden window does not count as visible, so without this the tab loops
        // below would skip its tabs.
        if (!window->isVisible()) window->show();
        settle();
        checked.insert(classOf(window));
        // The person form sits inside another window, so classOf never names it. Its tab strip
        // stands as the proof that it was on screen and checked.
        if (window->findChild<controls::TabStrip*>(QStringLiteral("tabsPerson"))) checked.insert(QStringLiteral("frmPerson"));
        bool tabbed = false;
        // Visibility is asked when a strip's turn comes, with the earlier strips back on their
        // first choice. Strips are walked one after another and not in combination: two strips of
        // three and two tabs give five checks, not six.
        for (controls::TabStrip* strip : window->findChildren<controls::TabStrip*>()) {
            if (!strip->isVisible()) continue;
            tabbed = true;
            const controls::Tab first = strip->SelectedItem();
            // These tabs count from 1, unlike those of the QTabWidget below.
            for (int i = 1; i <= strip->Tabs().Count(); ++i) {
                const controls::Tab tab = strip->Tabs().Item(i);
                strip->setSelectedItem(tab);
                settle();
                pass(name + QStringLiteral(" [") + tab.Caption() + QLatin1Char(']'));
            }
            // The strip may have had no tab selected, and then there is nothing to go back to.
            if (first) strip->setSelectedItem(first);
        }
        for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
            if (!tabs->isVisible()) continue;
            tabbed = true;
            const int first = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                // A hidden or disabled tab is out of the operator's reach, so its page is not
                // judged.
                if (!tabs->isTabVisible(i) || !tabs->isTabEnabled(i)) continue;
                tabs->setCurrentIndex(i);
                settle();
                pass(name + QStringLiteral(" [") + tabs->tabText(i) + QLatin1Char(']'));
            }
            tabs->setCurrentIndex(first);
        }
        // A window without visible tabs gets its single check here, under its plain name.
        if (!tabbed) pass(name);
        settle();
    }

    // Runs what opens a window and checks every window it opened, modal ones while they are up.
    void checkOpened(const QString& name, const std::function<void()>& open)
    {
        // Windows already on screen are remembered so that only those opened by this call are
        // checked. That includes the main window, which is why its own entry calls checkWindow
        // directly.
        QSet<QWidget*> before;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) before.insert(w);
        opened = false;
        // Called for a modal dialog while it is up, and the number returned serves as the dialog's
        // result. Without an answer from here the opener would wait for an operator.
        boxes.onModal = [&](QDialog* dialog) {
            // Qt's own print dialog is not one of ours: it prints to a file.
            if (auto* print = qobject_cast<QPrintDialog*>(dialog)) {
                // The output is set before the dialog is accepted, so the badges land in the
                // test's own folder and need no printer.
                print->printer()->setOutputFormat(QPrinter::PdfFormat);
                print->printer()->setOutputFileName(dir->filePath(QStringLiteral("badges.pdf")));
                return int(QDialog::Accepted);
            }
            // The preview is Qt's window too. It is dismissed unchecked and does not count towards
            // opened.
            if (qobject_cast<QPrintPreviewDialog*>(dialog)) return 0;
            checkWindow(dialog, name);
            // Hidden, so that the search for new windows below does not check it a second time.
            // The 0 is QDialog::Rejected, so the opener sees a cancelled dialog.
            dialog->hide();
            return 0;
        };
        open();
        // The handler is still in place here, because events that were queued by the opener may
        // raise a dialog as well.
        settle();
        boxes.onModal = {};
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || before.contains(w) || w == parent->hwnd()) continue;
            checkWindow(w, name);
        }
        // Not fatal, so the remaining windows are still tried.
        EXPECT_TRUE(opened) << name.toStdString() << " opened no window";
    }

    // Hides every window opened since the main window, without their questions; the credential editor
    // goes, so that the next case opens its own.
    void hideOthers()
    {
        // hide() sends no close event, which is where a window would ask about unsaved changes. A
        // window hidden here is also missing from the next call's list of visible ones, so it
        // counts as new when it is opened again.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != &window() && w != parent->hwnd()) w->hide();
        frmCredential::Unload();
        testsupport::processDeferredDeletes();
        // Hiding passes by whatever a window does on closing, so the main window is enabled here
        // in case one of them left it disabled.
        window().setEnabled(true);
        settle();
    }

    // Gathered over the whole run and reported once at the end.
    QStringList faults;
    // Class names without namespace, in the same form that declaredWindowClasses reads from the
    // headers, so that the two sets can be compared.
    QSet<QString> checked;
    // Cleared by checkOpened before it runs an opener and set by checkWindow.
    bool opened = false;
    // Windows the test makes with new. They have to outlive the lambda that makes them, since
    // checkOpened looks at them afterwards; TearDown deletes them.
    QList<QWidget*> extraWindows;
};

// Walks a table of names and openers, then compares the classes it met with those declared in the
// headers. A new window class found there fails the test until it gets an entry in the table or a
// reason in notWindows.
TEST_F(WindowLayoutTest, EveryWindowShowsItsCaptionsWholeAndItsControlsInside)
{
    if (engine() != adodb::Engine::SQLite) GTEST_SKIP() << "the layout does not depend on the engine";
    ASSERT_NO_FATAL_FAILURE(startOnGroup());
    window().show();
    const int32_t person = persons.first();
    const int32_t card = arrangeCredentials(person);
    // The person is selected before the walk, so that the main window is checked with a filled
    // person form and not an empty one.
    clickRow(person);
    ASSERT_EQ(shownPerson(), person);
    const auto credentialParent = [this] { return static_cast<typelib::CredentialParent*>(&window()); };

    // The list of windows: what the operator does to open each.
    const std::pair<const char*, std::function<void()>> windows[] = {
        {"main window with a stored person", [&] { checkWindow(&window(), QStringLiteral("main window")); }},
        {"Multiple Person Edit", [&] { mainview::OpenGroupEdit(window(), dir->filePath(QStringLiteral("Photos")), persons); }},
        {"person template", [&] {
             auto object = std::make_shared<typelib::PersonTemplate>();
             object->InitializeObject(host, connectionString(), parent, dir->filePath(QStringLiteral("Photos")), QString());
             object->AddNewPersonTemplate();
             settle();
             // Checked inside the opener, because Shutdown follows and the window may be gone by
             // the time checkOpened looks for new ones.
             checkWindow(&frmPersonTemplate::instance(), QStringLiteral("person template"));
             object->Shutdown();
         }},
        {"person template list", [&] { frmPersonTemplateList::ShowFor(&window()); }},
        {"credential editor", [&] {
             typelib::Credential c;
             c.InitializeObject2(credentialParent());
             c.EditCredential(person, card, QStringLiteral("Card"));
         }},
        {"credential template editor", [&] {
             typelib::Credential c;
             c.InitializeObject2(credentialParent());
             c.EditCredentialTemplate(1, QStringLiteral("Default"));
         }},
        {"credential editor's dialogs", [&] {
             typelib::Credential c;
             c.InitializeObject2(credentialParent());
             c.EditCredential(person, card, QStringLiteral("Card"));
             // EditCredential has returned and the editor is still loaded, so its buttons can be
             // pressed from here.
             frmCredential* e = frmCredential::loaded();
             ASSERT_TRUE(e);
             e->sstabCredential->setCurrentIndex(0);
             // click() sends the clicked signal as the operator's press does, while setChecked
             // would send only toggled. The box comes first, since a click on a button that is
             // still disabled does nothing.
             if (!e->chkExpires->isChecked()) e->chkExpires->click();
             // These inner calls replace the handler of the outer checkOpened and leave none
             // behind, so anything modal in this entry has to be opened through a checkOpened of
             // its own. The editor itself is checked when the outer call ends.
             checkOpened(QStringLiteral("expiration date"), [&] { e->cmdExpirationDate->click(); });
             checkOpened(QStringLiteral("card data of fields"), [&] { e->cmdConcatenateUDF->click(); });
             e->sstabCredential->setCurrentIndex(1);
             checkOpened(QStringLiteral("function definition"), [&] { e->cmdFunction[0]->click(); });
             // Put away before the next dialog, or the outer call would find it on screen and
             // check it again. isLoaded is asked first so that instance() is not called for a
             // window that never came up.
             if (frmDefineFunction::isLoaded()) frmDefineFunction::instance().hide();
             checkOpened(QStringLiteral("reissue"), [&] { frmReIssueCredential::instance().ShowModal(e); });
         }},
        {"credential template list", [&] { frmCredentialTemplateList::instance().ShowModeless(); }},
        {"linked template confirmation", [&] {
             frmLinkedTemplateConfirmation::instance().ShowConfirmation(&window(), 1, QStringLiteral("CONFIRMOVERWRITE"));
         }},
        {"badge print results", [&] { frmBadgePrintConfirmation::instance().PrintBadges({card}, false); }},
        {"existing field values check", [&] { frmExistingUDFValidation::instance().ShowModal(&window()); }},
        {"find credential", [&] { window().mnuToolchild[mainview::ToolItem::FindCredential]->trigger(); }},
        {"find and assign credential", [&] {
             credentialops::frmFindAndAssignCard::AssignPersonToCredential(person, QStringLiteral("Ann"), QStringLiteral("Lee"));
         }},
        {"credentials of several people", [&] {
             credentialops::frmCredentialsFromMultiplePeople::DisplayCredentialsForPeople(&window(), persons);
         }},
        {"assign person to credential", [&] {
             frmAssignPersonToCredential::AssignCredentialsToPerson({card}, credentials(),
                                                                                  QStringLiteral("Ann"), QStringLiteral("Lee"));
         }},
        {"batch enroll", [&] { window().mnuFileChild[mainview::FileItem::BatchEnroll]->trigger(); }},
        {"preferences", [&] { window().mnuToolchild[mainview::ToolItem::Preferences]->trigger(); }},
        {"relative time shortcut", [&] {
             frmAddEditRelativeTime::instance().EditShortcut(&window(), 2, QStringLiteral("7"), QStringLiteral("A week"));
         }},
        {"user defined fields", [&] { window().mnuToolchild[mainview::ToolItem::UserDefinedFields]->trigger(); }},
        {"prompt", [&] { dlgPrompt::instance().GetInput(&window(), QStringLiteral("Name of the new group:"), QString()); }},
        {"multiple choice", [&] {
             frmMultiChoice::instance().Prompt(QStringLiteral("Move or copy the persons?"), QStringLiteral("Move"),
                                               QStringLiteral("Copy"), QStringLiteral("Drop"));
         }},
        {"field check", [&] {
             frmShowList& list = frmShowList::instance();
             // The row goes in before the window is shown, so that the check sees a list with
             // content.
             list.AddRow(QStringLiteral("General"), QStringLiteral("Contract End"), QStringLiteral("Contract End"),
                         QStringLiteral("Not a date"));
             list.ShowModeless(&window());
         }},
        {"stand-in host window", [&] {
             // Shown without waiting, so the opener returns at once and checkOpened finds the
             // window among the new top-level ones.
             auto* w = new host::HostWindow;
             extraWindows << w;
             w->show();
         }},
        {"host person search", [&] {
             auto* w = new host::dlgPersonSearch(&window(), QStringLiteral("Search"), {{1, QStringLiteral("Last Name")}}, {});
             extraWindows << w;
             w->show();
         }},
        {"host saved searches", [&] {
             auto* w = new host::dlgSavedPersonSearches(&window(), false);
             extraWindows << w;
             w->show();
         }},
        {"host ID scanner", [&] {
             auto* w = new host::IdScannerDialog({QStringLiteral("anna.json")}, QString(), &window());
             extraWindows << w;
             w->show();
         }},
        {"host device configuration", [&] {
             auto* w = new host::DeviceConfigDialog(1, &window());
             extraWindows << w;
             w->show();
         }},
        {"host image capture", [&] {
             auto* w = new host::ImageCaptureDialog(false, &window());
             extraWindows << w;
             w->show();
         }},
        {"host credential template chooser", [&] {
             // host before the double colon is the namespace, while *host is the fixture's member.
             // C++ considers only namespaces, types and templates in front of a double colon, so
             // the two do not clash.
             auto* w = new host::CredentialTemplateChooser(&window(), QStringLiteral("Edit Credential Template"), *host, true);
             extraWindows << w;
             w->show();
         }},
    };
    // A fatal assertion inside an opener leaves only that lambda, and the loop goes on with the
    // next window. The trace puts the entry's name on its failures.
    for (const auto& [name, open] : windows) {
        SCOPED_TRACE(name);
        checkOpened(QString::fromLatin1(name), open);
        hideOthers();
    }

    // A window can be checked twice under one name, once by its opener and once by checkOpened,
    // and would then list the same fault twice.
    faults.removeDuplicates();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();

    QStringList missing;
    for (const QString& c : declaredWindowClasses())
        if (!checked.contains(c) && !notWindows().contains(c)) missing << c;
    // The order of a QSet can change from run to run; sorting keeps the message the same.
    missing.sort();
    EXPECT_TRUE(missing.isEmpty()) << "window classes the layout check does not open: "
                                   << missing.join(QStringLiteral(", ")).toStdString();
}

} // namespace
