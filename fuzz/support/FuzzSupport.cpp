/*
 * Turns a fuzzer's raw bytes into values and texts, and keeps what all inputs of a run share: the
 * application, the box script and the default locale. Input's readers advance one cursor, so the
 * order of a target's calls decides which bytes each value gets.
 */
#include "support/FuzzSupport.h"

#include "core/Reports.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QLocale>
#include <QStringDecoder>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

void fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "\n*** broken promise: %s\n%s\n", what, detail.toUtf8().constData());
    std::abort();
}

ui::BoxScript& prepare()
{
    static ui::BoxScript* boxes = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps references to argc and argv, so both must outlive this lambda.
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);   // lives as long as the run, as does the script
        static QTemporaryDir traceDir;  // removed as the run ends
        qputenv("TESSIVAR_TRACE_DIR", traceDir.path().toUtf8());
        return new ui::BoxScript();
    }();
    static unsigned inputs = 0;
    if (++inputs % 1000 == 0) core::ResetTraceForTests();
    boxes->clear();
    return *boxes;
}

void setLocale(const char* name) { QLocale::setDefault(QLocale(QString::fromLatin1(name))); }

QString text(const std::string& bytes)
{
    // Stateless makes a sequence cut off at the end an error: the single byte C3 falls through to
    // Latin-1 instead of vanishing.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (!utf8.hasError()) return decoded;
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

QString Input::nextText()
{
    std::string bytes;
    while (at_ < size_) {
        const char c = char(data_[at_++]);
        // The NUL is consumed but not kept, so two in a row give an empty text.
        if (c == '\0') break;
        bytes.push_back(c);
    }
    return text(bytes);
}

std::string Input::rest()
{
    std::string bytes(reinterpret_cast<const char*>(data_) + at_, size_ - at_);
    at_ = size_;
    return bytes;
}

} // namespace fuzz
