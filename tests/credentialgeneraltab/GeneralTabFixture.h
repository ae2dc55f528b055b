#pragma once
// The credential editor's General tab as an operator meets it: one credential of person 5 opened in the
// editor, keys typed into its boxes, the focus moved between them, and the boxes the editor shows.
#include "credentialeditor/CredentialEditorFixture.h"

#include "hostapi/KeypadCodeConverter.h"
#include "hostapi/OutsideObjects.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace credentialeditor_test {

class GeneralTabTest : public CredentialEditorTest {
protected:
    void SetUp() override
    {
        CredentialEditorTest::SetUp();
        if (HasFatalFailure()) return;
        // The host's start hands the outside credential service its connections.
        auto support = core::CredentialSupportObject();
        support->setDBConnection(core::g_DBConnection);
        support->setNTConnection(core::g_NTConnection);
    }
    int32_t credential(int idf = 3, const std::map<QString, QVariant>& more = {})
    {
        std::map<QString, QVariant> columns{{QStringLiteral("HostUserId"), 5},
                                            {QStringLiteral("HostDescription"), QStringLiteral("Badge")},
                                            {QStringLiteral("IDF"), idf},
                                            {QStringLiteral("KPCodeLength"), 4},
                                            {QStringLiteral("DuressDigit"), 9},
                                            {QStringLiteral("HostActivationDate"), QDateTime(QDate(2027, 1, 2), QTime(9, 15))},
                                            {QStringLiteral("HostExpirationDate"), QDateTime(QDate(2028, 1, 2), QTime(9, 15))}};
        for (const auto& [k, v] : more) columns[k] = v;
        return addRow(columns);
    }
    int32_t templateRow(int idf = 3, const std::map<QString, QVariant>& more = {})
    {
        std::map<QString, QVariant> columns{{QStringLiteral("IsTemplate"), 1}, {QStringLiteral("HostUserId"), 0},
                                            {QStringLiteral("IDF"), idf}, {QStringLiteral("HostDescription"), QStringLiteral("Staff")}};
        for (const auto& [k, v] : more) columns[k] = v;
        return addRow(columns);
    }
    QString stored(const QString& pin) { return hostapi::CreateObject<hostapi::KeypadCodeConverter>()->ToStored(pin); }

    frmCredential& edit(int32_t id, CredentialEditorParent& to)
    {
        typelib::Credential c;
        c.InitializeObject2(&to);
        c.EditCredential(5, id, QStringLiteral("Badge"));
        EXPECT_TRUE(editorShown());
        return *editor();
    }
    frmCredential& edit(int32_t id) { return edit(id, parentWindow); }
    frmCredential& editTemplate(int32_t id)
    {
        request([&](auto& c) { c.EditCredentialTemplate(id, QStringLiteral("Staff")); }, parentWindow);
        EXPECT_TRUE(editorShown());
        return *editor();
    }

    // The focus leaves the box for another control of the window (Tab), or for a box the program raised.
    void leave(QWidget* box, Qt::FocusReason reason = Qt::TabFocusReason)
    {
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(box, &out);
        QCoreApplication::processEvents();
    }
    // The editor becomes the active window, so that focus moves between its controls as for the operator.
    static void activate(QWidget& window)
    {
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        QCoreApplication::processEvents();
    }
    // Each character typed into the box as a key press.
    static void type(QLineEdit* box, const QString& keys) { QTest::keyClicks(box, keys); }

    struct Box {
        QString text, title;
        int icon;
    };
    QVector<Box> shown()
    {
        QVector<Box> out;
        for (const auto& m : boxes.messages()) out.append({m.text, m.title, ui::iconOf(m.style)});
        return out;
    }
    QString message(int id, const QString& s1 = {})
    {
        return host->GRS(id, s1, {}, {}, {}, {}, {}, {}, {}, {});
    }
};

} // namespace credentialeditor_test
