#pragma once
// The running main window on the demo site, with the rights of the credential shortcuts and credentials
// of every kind the windows show: a person's card with a badge, one without an owner, one linked to
// the default template. The card keeps an issue log.
#include "mainviewinteraction/InteractionFixture.h"

#include "host/Operators.h"
#include "layout/LayoutCheck.h"

#include <QWidget>

namespace layout_test {

class LayoutTest : public interaction_test::InteractionTest {
protected:
    void SetUp() override
    {
        InteractionTest::SetUp();
        if (HasFatalFailure()) return;
        // Preview, print and assign on the person editor's shortcut bar.
        for (int32_t right : {11, 32, 33}) host::operators::grantPermission(hostDb(), options.settings.operatorId, right);
    }

    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Credentials for the person: a card with the demo's first badge, one nobody holds and one linked to
    // the default template. Answers the card's id.
    int32_t arrangeCredentials(int32_t person)
    {
        const QString insert = QStringLiteral(
            "insert into UserCredentials (HostUserId, IsTemplate, IDF, HostDescription, HostBadgeTemplate, IsLinked,"
            " LinkedTemplateId, IssueControlEnable) values (?, 0, 2, ?, (select min(CanvasId) from DRW_Canvases), ?, ?, ?)"
            " returning CredentialId");
        const int32_t card = hostDb().ExecuteScalar(insert, {person, QStringLiteral("Card"), 0, 0, 1}).toInt();
        hostDb().ExecuteScalar(insert, {-1, QStringLiteral("Spare card"), 0, 0, 0});
        hostDb().ExecuteScalar(insert, {person, QStringLiteral("Linked card"), 1, 1, 0});
        return card;
    }

    // What a mouse press at the centre of the control reaches in its window.
    static QWidget* reached(QWidget* control)
    {
        QWidget* top = control->window();
        return top->childAt(control->mapTo(top, control->rect().center()));
    }
    static std::string nameOf(const QWidget* w) { return w ? layoutcheck::pathOf(w).toStdString() : std::string("nothing"); }
};

} // namespace layout_test
