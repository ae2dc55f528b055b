#pragma once
// PelmarkImagePreview.ImagePreview, the capture window of a person's photo, signature or additional
// image. For every capture the panel sets PhotoPath and FileName, gives the size of the box that will
// show the result, and calls Show. The result comes only through ImagePreviewReady, during Show or
// after it: the file name set (the folder PhotoPath now holds the image there, as BMP, JPEG or JPEG
// 2000), "<nophoto>" or "<nosignature>".
#include "hostapi/NTConnection.h"
#include "platform/adodb/Adodb.h"

#include <QObject>
#include <QString>
#include <cstdint>

class PersonEditorParent;

namespace hostapi {

class ImagePreview : public QObject {
    Q_OBJECT
public:
    ~ImagePreview() override = default;

    virtual void setPhotoPath(const QString& path) = 0;
    virtual void setFileName(const QString& name) = 0;
    // Width, then height of the box that will show the result (twips).
    virtual void Size(int16_t& width, int16_t& height) = 0;
    // Signature is -1 for a signature, 0 for a photo or an additional image. The host object, the
    // connection and the parent go by reference; the panel keeps what comes back.
    virtual void Show(NTConnectionPtr& host, adodb::ConnectionPtr& connection, PersonEditorParent*& parent,
                      int32_t& signature) = 0;

signals:
    void ImagePreviewReady(const QString& FileName);
};

} // namespace hostapi
