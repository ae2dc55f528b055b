#pragma once
// The credential editor with biometrics switched on and the stand-in smart-card readers in a folder of
// the test's own: a reader is a folder there, a card a card.json in it, a finger an image file.
#include "credentialeditor/CredentialEditorFixture.h"

#include "credential/BiometricPicture.h"
#include "host/StandInSmartCard.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>

namespace credentialbiometrics_test {

using credentialeditor_test::RecordingParent;

inline const QColor kGreen(0, 128, 0);
inline const QColor kWhite(255, 255, 255);

inline QImage fingerImage(int width = 160, int height = 200, QColor colour = QColor(90, 70, 60))
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

inline QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class BiometricsTest : public credentialeditor_test::CredentialEditorTest {
protected:
    void SetUp() override
    {
        CredentialEditorTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(readers.isValid());
        host->settings().smartCardFolder = readers.path();
        setBiometrics(QStringLiteral("1"));
    }

    void setBiometrics(const QString& value)
    {
        hostDb().Execute(QStringLiteral("update Registry set Value = ? where Application = 'Korvex' and Property = 'EnableBiometrics'"),
                         {value});
    }

    QString addReader(const QString& name)
    {
        const QString folder = QDir(readers.path()).filePath(name);
        QDir().mkpath(folder);
        return folder;
    }
    static void putCard(const QString& reader, const QJsonObject& card)
    {
        QFile f(QDir(reader).filePath(QStringLiteral("card.json")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(card).toJson());
    }
    static QJsonObject cardOn(const QString& reader)
    {
        QFile f(QDir(reader).filePath(QStringLiteral("card.json")));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    static void putFinger(const QString& reader, const QImage& image)
    {
        ASSERT_TRUE(image.save(QDir(reader).filePath(QStringLiteral("finger.png")), "PNG"));
    }

    int32_t addPerson(const QString& first, const QString& last)
    {
        return hostDb()
            .ExecuteScalar(QStringLiteral("insert into Users (FirstName, LastName) values (?, ?) returning HostUserId"),
                           {first, last})
            .toInt();
    }

    // A stored Biometric_Credentials row; pictures and templates null unless given.
    struct StoredRow {
        QString firstName = QStringLiteral("Card"), lastName = QStringLiteral("Holder"),
                guid = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
        QString panelId = QStringLiteral("12"), pin = QStringLiteral("4821"), siteId = QStringLiteral("7"),
                csn = QStringLiteral("3051200415");
        QDateTime issued = QDateTime(QDate(2026, 5, 1), QTime(10, 0));
        QDateTime expires = QDateTime(QDate(2028, 5, 1), QTime(10, 0));
        int left = 0, right = 0;
        QByteArray leftFinger, rightFinger, template1, template2;
    };
    void storeRow(int32_t credentialId, const StoredRow& r)
    {
        auto bytes = [](const QByteArray& b) { return b.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(b); };
        hostDb().Execute(
            QStringLiteral("insert into Biometric_Credentials (CredentialID, FirstName, LastName, Guid, PanelID, PIN, SiteID, CSN,"
                           " IssueDate, ExpirationDate, LeftFingerIndex, RightFingerIndex, LeftFinger, RightFinger,"
                           " TemplateData1, TemplateData2) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {credentialId, r.firstName, r.lastName, r.guid, r.panelId, r.pin, r.siteId, r.csn, r.issued, r.expires, r.left,
             r.right, bytes(r.leftFinger), bytes(r.rightFinger), bytes(r.template1), bytes(r.template2)});
    }
    int storedRows(int32_t credentialId)
    {
        return hostDb()
            .ExecuteScalar(QStringLiteral("select count(*) from Biometric_Credentials where CredentialID = ?"), {credentialId})
            .toInt();
    }
    QVariant storedValue(int32_t credentialId, const QString& column)
    {
        return hostDb().ExecuteScalar(
            QStringLiteral("select %1 from Biometric_Credentials where CredentialID = ?").arg(column), {credentialId});
    }

    frmCredential& edit(int32_t id, int32_t owner = 5)
    {
        request([&](auto& c) { c.EditCredential(owner, id, QStringLiteral("Card")); }, parentWindow);
        EXPECT_TRUE(editorShown());
        return *editor();
    }
    frmCredential& add(int32_t person, int32_t templateId = 1)
    {
        request([&](auto& c) { c.AddCredential(person, templateId, QStringLiteral("New card")); }, parentWindow);
        EXPECT_TRUE(editorShown());
        return *editor();
    }
    void close()
    {
        frmCredential::Unload();
        testsupport::processDeferredDeletes();
    }

    // A credential the OK saves without questions: IDF 0 needs no card, code or function.
    int32_t addPlainCredential(int32_t owner)
    {
        return addRow({{QStringLiteral("HostUserId"), owner}, {QStringLiteral("HostDescription"), QStringLiteral("Plain")},
                       {QStringLiteral("IDF"), 0}, {QStringLiteral("HostActivationDate"), QDateTime(QDate(2027, 1, 2), QTime(9, 15))}});
    }

    static QColor colourOf(const credential::BiometricPicture* box) { return box->BackColor(); }

    QTemporaryDir readers;
};

} // namespace credentialbiometrics_test
