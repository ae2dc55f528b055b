/*
 * Decodes and encodes JPEG 2000 through OpenJPEG, with callbacks over a byte array in place of a
 * file, and leaves BMP and JPEG to Qt. The format is told from the leading bytes, not from the
 * file name. Decoders report failure as a null image and encoders as an empty array. ReadImageFile
 * turns reading and decoding into one result code, which ImageBox returns to its caller, while
 * ImageViewer raises an error in its place.
 */
#include "platform/imaging/Imaging.h"

#include "platform/window/Window.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <openjpeg.h>

namespace imaging {

namespace {

const QByteArray kCodestreamStart = QByteArray::fromHex("ff4fff51");
const QByteArray kJp2Signature = QByteArray::fromHex("0000000c6a5020200d0a870a");

// The bytes OpenJPEG reads from or writes to.
struct MemoryStream {
    // Borrowed, not owned: the array must outlive the OpenJPEG stream built over it.
    QByteArray* bytes = nullptr;
    qint64 pos = 0;
};

OPJ_SIZE_T readFn(void* buffer, OPJ_SIZE_T size, void* data)
{
    auto* s = static_cast<MemoryStream*>(data);
    const qint64 left = s->bytes->size() - s->pos;
    // OpenJPEG takes this value, not 0, as the end of the data. A position moved past the end by a
    // skip or seek also lands here.
    if (left <= 0) return OPJ_SIZE_T(-1);
    const qint64 n = std::min<qint64>(left, qint64(size));
    std::memcpy(buffer, s->bytes->constData() + s->pos, size_t(n));
    s->pos += n;
    return OPJ_SIZE_T(n);
}

OPJ_SIZE_T writeFn(void* buffer, OPJ_SIZE_T size, void* data)
{
    auto* s = static_cast<MemoryStream*>(data);
    // Grows the array only when the write passes its end, because the encoder may seek back to
    // fill in a length. With 10 bytes held, 2 written at position 4 leave 10, while 3 written at
    // position 10 make 13.
    if (s->pos + qint64(size) > s->bytes->size()) s->bytes->resize(s->pos + qint64(size));
    std::memcpy(s->bytes->data() + s->pos, buffer, size);
    s->pos += qint64(size);
    return size;
}

OPJ_OFF_T skipFn(OPJ_OFF_T n, void* data)
{
    auto* s = static_cast<MemoryStream*>(data);
    // The position may pass the end: a later read then reports the end of the data, and a later
    // write enlarges the array.
    s->pos += n;
    if (s->pos < 0) s->pos = 0;
    return n;
}

OPJ_BOOL seekFn(OPJ_OFF_T n, void* data)
{
    auto* s = static_cast<MemoryStream*>(data);
    if (n < 0) return OPJ_FALSE;
    s->pos = n;
    return OPJ_TRUE;
}

// Messages are dropped because the callers judge success by the return values.
void quiet(const char*, void*) {}

opj_stream_t* makeStream(MemoryStream& s, bool input)
{
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, input ? OPJ_TRUE : OPJ_FALSE);
    // The stream keeps the address of s, so s must live until the stream is destroyed. The null
    // free function leaves s to the caller.
    opj_stream_set_user_data(stream, &s, nullptr);
    // Only input has a length to announce; output starts empty and grows.
    if (input) opj_stream_set_user_data_length(stream, OPJ_UINT64(s.bytes->size()));
    opj_stream_set_read_function(stream, readFn);
    opj_stream_set_write_function(stream, writeFn);
    opj_stream_set_skip_function(stream, skipFn);
    opj_stream_set_seek_function(stream, seekFn);
    return stream;
}

void silence(opj_codec_t* codec)
{
    opj_set_info_handler(codec, quiet, nullptr);
    opj_set_warning_handler(codec, quiet, nullptr);
    opj_set_error_handler(codec, quiet, nullptr);
}

// One sample of a component at an image position, scaled to 8 bits.
int sampleAt(const opj_image_comp_t& c, int x, int y)
{
    // dx and dy are the component's spacing in image pixels: with a dx of 2, pixels 6 and 7 both
    // read sample 3. The upper bound repeats the last sample where the component covers less than
    // the image.
    const int cx = std::min<int>(int(c.w) - 1, x / int(std::max<OPJ_UINT32>(1, c.dx)));
    const int cy = std::min<int>(int(c.h) - 1, y / int(std::max<OPJ_UINT32>(1, c.dy)));
    int v = c.data[size_t(cy) * c.w + size_t(cx)];
    // Signed samples are moved up to start at zero: at 8 bits, -128 becomes 0 and 127 becomes 255.
    if (c.sgnd) v += 1 << (c.prec - 1);
    // Depth is changed by shifting: 12-bit 4095 becomes 255, and 4-bit 15 becomes 240.
    if (c.prec > 8) v >>= (c.prec - 8);
    else if (c.prec < 8) v <<= (8 - c.prec);
    return std::clamp(v, 0, 255);
}

} // namespace

bool IsJpeg2000(const QByteArray& bytes) { return bytes.startsWith(kCodestreamStart) || bytes.startsWith(kJp2Signature); }

QImage DecodeJpeg2000(const QByteArray& bytes)
{
    if (!IsJpeg2000(bytes)) return {};
    // The stream wants a pointer to a non-const array. The copy shares its data with the argument,
    // as reading does not detach it.
    QByteArray copy = bytes;
    MemoryStream s{&copy, 0};
    opj_codec_t* codec = opj_create_decompress(bytes.startsWith(kCodestreamStart) ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    silence(codec);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    opj_stream_t* stream = makeStream(s, true);
    opj_image_t* decoded = nullptr;
    QImage image;
    // OpenJPEG needs these calls in this order, and the first failure skips the rest. The image
    // stays null then, and the cleanup below still runs.
    if (opj_setup_decoder(codec, &params) && opj_read_header(stream, codec, &decoded) &&
        opj_decode(codec, stream, decoded) && opj_end_decompress(codec, stream) && decoded->numcomps > 0) {
        const int width = int(decoded->x1 - decoded->x0);
        const int height = int(decoded->y1 - decoded->y0);
        if (width > 0 && height > 0) {
            image = QImage(width, height, QImage::Format_RGB888);
            // With one or two components the first fills all three channels and gives grey;
            // components after the third, such as alpha, are ignored.
            const bool colour = decoded->numcomps >= 3;
            for (int y = 0; y < height; ++y) {
                uchar* line = image.scanLine(y);
                for (int x = 0; x < width; ++x) {
                    const int r = sampleAt(decoded->comps[0], x, y);
                    line[3 * x] = uchar(r);
                    line[3 * x + 1] = uchar(colour ? sampleAt(decoded->comps[1], x, y) : r);
                    line[3 * x + 2] = uchar(colour ? sampleAt(decoded->comps[2], x, y) : r);
                }
            }
        }
    }
    // Reading the header allocates this image, so it can exist even when decoding failed later,
    // and is null when the header itself failed.
    if (decoded) opj_image_destroy(decoded);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    return image;
}

QByteArray EncodeJpeg2000(const QImage& source, bool codestream)
{
    if (source.isNull()) return {};
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    const int width = rgb.width(), height = rgb.height();
    opj_image_cmptparm_t parts[3];
    // Fields not set below, such as the component's offsets, also reach opj_image_create and must
    // be zero.
    std::memset(parts, 0, sizeof parts);
    for (auto& p : parts) {
        p.dx = p.dy = 1;
        p.w = OPJ_UINT32(width);
        p.h = OPJ_UINT32(height);
        p.prec = 8;
        p.sgnd = 0;
    }
    opj_image_t* image = opj_image_create(3, parts, OPJ_CLRSPC_SRGB);
    if (!image) return {};
    image->x0 = image->y0 = 0;
    image->x1 = OPJ_UINT32(width);
    image->y1 = OPJ_UINT32(height);
    for (int y = 0; y < height; ++y) {
        // QImage pads its rows to a multiple of 4 bytes, so each is fetched by scanLine: at a
        // width of 5, 15 bytes of pixels take 16. The component arrays have no padding and are
        // indexed by width alone.
        const uchar* line = rgb.constScanLine(y);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) image->comps[c].data[size_t(y) * size_t(width) + size_t(x)] = line[3 * x + c];
    }
    opj_cparameters_t params;
    opj_set_default_encoder_parameters(&params);
    params.tcp_numlayers = 1;
    params.tcp_rates[0] = 0;   // lossless
    params.cp_disto_alloc = 1;
    // Each resolution level halves the image; the smallest side bounds their number.
    int levels = 1;
    while (levels < 6 && (1 << levels) <= std::min(width, height)) ++levels;
    // For 10 by 40 pixels the count is 4, since 8 fits in 10 but 16 does not. A side of 1 gives 1,
    // and sides of 32 or more reach the cap of 6.
    params.numresolution = levels;
    opj_codec_t* codec = opj_create_compress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    silence(codec);
    QByteArray out;
    MemoryStream s{&out, 0};
    opj_stream_t* stream = makeStream(s, false);
    const bool ok = opj_setup_encoder(codec, &params, image) && opj_start_compress(codec, image, stream) &&
                    opj_encode(codec, stream) && opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    // Bytes written before a failed step are discarded, so a caller never gets a truncated
    // picture.
    return ok ? out : QByteArray();
}

QImage DecodeImage(const QByteArray& bytes)
{
    if (IsJpeg2000(bytes)) return DecodeJpeg2000(bytes);
    const char* format = nullptr;
    if (bytes.startsWith("BM")) format = "BMP";
    else if (bytes.startsWith(QByteArray::fromHex("ffd8ff"))) format = "JPEG";
    // Other formats are refused here even where Qt could read them; a PNG gives a null image.
    if (!format) return {};
    QImage image;
    image.loadFromData(bytes, format);
    return image;
}

QByteArray EncodeJpeg(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", quality)) return {};
    return bytes;
}

int16_t ReadImageFile(const QString& path, QImage& image)
{
    // Cleared first, so that each early return leaves the caller a null image and not its old one.
    image = QImage();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) return code::FileNotFound;
    QFile file(path);
    // A directory exists but cannot be read as a file, so it answers CannotOpen and not
    // FileNotFound.
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) return code::CannotOpen;
    const QByteArray bytes = file.readAll();
    // The size is compared as well, so a read that came up short counts as a failure even when no
    // error was set.
    if (file.error() != QFileDevice::NoError || bytes.size() != file.size()) return code::ReadError;
    image = DecodeImage(bytes);
    if (image.isNull()) return code::InvalidFormat;
    return code::Success;
}

// ---- ImageBox ----

ImageBox::ImageBox(QWidget* parent) : controls::Control(parent) {}

int16_t ImageBox::Load(const QString& path, int16_t, int16_t, int16_t)
{
    QImage loaded;
    const int16_t result = ReadImageFile(path, loaded);
    // A failed load also drops the picture shown before, so the box never shows an image that does
    // not belong to the last path.
    image_ = result == code::Success ? loaded.convertToFormat(QImage::Format_RGB888) : QImage();
    update();
    return result;
}

void ImageBox::ClearImage()
{
    image_ = QImage();
    update();
}

void ImageBox::setAutoRepaint(bool on)
{
    autoRepaint_ = on;
    // While updates are off Qt ignores the update calls of Load and ClearImage, so several changes
    // show as one when this is turned on again.
    setUpdatesEnabled(on);
    if (on) update();
}

void ImageBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    if (image_.isNull()) return;
    // The largest size that keeps the proportions, centred; small pictures are enlarged too. A 200
    // by 100 image in a 100 by 100 box is drawn at 100 by 50, starting 25 pixels down.
    const QSize size = image_.size().scaled(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, image_);
}

void ImageBox::mouseDoubleClickEvent(QMouseEvent*) { emit DblClick(); }

void ImageBox::mousePressEvent(QMouseEvent* event)
{
    const QPointF pos = event->position();
    // Positions go out in twips, cut to whole numbers: at 15 twips per pixel, 10.5 pixels becomes
    // 157.
    emit MouseDown(controls::buttonOf(event->button()), controls::shiftOf(event->modifiers()),
                   int(pos.x() * platform::window::twipsPerPixelX()), int(pos.y() * platform::window::twipsPerPixelY()));
}

// ---- ImageViewer ----

void ImageViewer::setFileName(const QString& path)
{
    file_ = path;
    image_ = QImage();
    if (path.isEmpty()) return;
    // A failed read leaves image_ null, so clearing the name as well keeps the two in step before
    // the error is raised.
    if (ReadImageFile(path, image_) != code::Success) {
        file_.clear();
        controls::throwError(controls::err::InvalidPicture, QStringLiteral("ImageViewer"));
    }
}

void ImageViewer::Save(const QString& path, const QString& format)
{
    if (image_.isNull() || format.compare(QLatin1String("JPG"), Qt::CaseInsensitive) != 0)
        controls::throwError(controls::err::InvalidPropertyValue, QStringLiteral("ImageViewer"));
    // The suffix is added to whatever is passed, so scan1 is written as scan1.jpg.
    QFile out(path + QStringLiteral(".jpg"));
    // Encoded before the file is opened, because opening truncates it: a failed encoding leaves an
    // existing file untouched.
    const QByteArray bytes = EncodeJpeg(image_);
    if (bytes.isEmpty() || !out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
        throw platform::ComError(75, QStringLiteral("Path/File access error"), QStringLiteral("ImageViewer"));
}

} // namespace imaging
