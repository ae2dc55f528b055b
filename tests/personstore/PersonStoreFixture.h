#pragma once
// The person store as the component's shared procedures see it, with a photo folder of the test's own.
#include "coreservices/CoreServicesFixture.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class PersonStoreFixture : public CoreServicesFixture {
protected:
    void SetUp() override
    {
        CoreServicesFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(photoDir.isValid());
    }

    int count(const QString& sql, const QVariantList& params = {}) { return scalar(sql, params).toInt(); }

    // A file in the photo folder with the given bytes; answers its full path.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = QDir(photoDir.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }
    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Bytes that begin with the given header and are padded to the size.
    static QByteArray imageBytes(const QByteArray& header, int size, char fill = 'x')
    {
        QByteArray bytes = header;
        bytes.append(QByteArray(qMax(0, size - int(header.size())), fill));
        return bytes;
    }
    QByteArray imageOf(int32_t imageId)
    {
        return scalar(QStringLiteral("select Image from UserImages where UserImageId = ?"), {imageId}).toByteArray();
    }
    int32_t addImage(const QVariant& bytes)
    {
        return hostDb()
            .ExecuteScalar(QStringLiteral("insert into UserImages (Image) values (?) returning UserImageId"), {bytes})
            .toInt();
    }
    int32_t addPerson(const QString& first, const QString& last, int32_t photoId = 1, int32_t signatureId = 2,
                      bool isTemplate = false)
    {
        return hostDb()
            .ExecuteScalar(QStringLiteral("insert into Users (FirstName, LastName, PhotoID, SignatureId, IsPersonTemplate,"
                                          " TemplateName) values (?, ?, ?, ?, ?, '') returning HostUserId"),
                           {first, last, photoId, signatureId, isTemplate ? 1 : 0})
            .toInt();
    }

    QTemporaryDir photoDir;
};
