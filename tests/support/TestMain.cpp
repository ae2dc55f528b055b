// The test programs' entry: a Qt application on the offscreen platform, then GoogleTest.
#include <QApplication>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    ::testing::InitGoogleMock(&argc, argv);
    QApplication app(argc, argv);
    QTemporaryDir traceDir;
    qputenv("TESSIVAR_TRACE_DIR", traceDir.path().toUtf8());
    return RUN_ALL_TESTS();
}
