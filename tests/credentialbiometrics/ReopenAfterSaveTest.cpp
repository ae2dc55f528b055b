// A credential saved by OK opens again without a report: a new one and a stored one, without keypad
// code or activation and expiration offsets, with biometrics on and off.
#include "BiometricsFixture.h"

#include <QComboBox>
#include <gtest/gtest.h>

namespace credentialbiometrics_test {
namespace {

class ReopenAfterSaveTest : public BiometricsTest {};

TEST_F(ReopenAfterSaveTest, ASavedCredentialOpensAgainWithoutAReport)
{
    struct Case {
        const char* what;
        bool addNew;
        const char* biometrics;
    };
    const Case cases[] = {
        {"new, biometrics on", true, "1"},
        {"new, biometrics off", true, "0"},
        {"stored, biometrics on", false, "1"},
        {"stored, biometrics off", false, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setBiometrics(QString::fromLatin1(c.biometrics));
        const int32_t person = addPerson(QStringLiteral("Anna"), QStringLiteral("Jones"));
        int32_t id = 0;
        frmCredential& f = c.addNew ? add(person) : edit(id = addPlainCredential(person), person);
        ASSERT_TRUE(frmCredential::isLoaded());
        // No card and no keypad code: nothing for OK to ask about.
        f.cmbIDF->setCurrentIndex(0);
        f.txtCode[1]->clear();
        boxes.answer(ui::vbYes);
        f.CmdOK->click();
        ASSERT_FALSE(frmCredential::isLoaded()) << boxTexts().join(QLatin1Char('|')).toStdString();
        ASSERT_FALSE(parentWindow.answers.isEmpty());
        id = parentWindow.answers.last().id;
        close();

        boxes.clear();
        edit(id, person);
        EXPECT_TRUE(frmCredential::isLoaded());
        EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(frmCredential::state().recordRefused);
        close();
        parentWindow.answers.clear();
    }
}

} // namespace
} // namespace credentialbiometrics_test
