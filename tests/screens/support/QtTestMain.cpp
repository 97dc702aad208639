// GoogleTest entry for suites that need a Qt GUI application: offscreen, software
// rendering, and every Qt warning collected so that tests can fail on it.
#include "QmlScene.h"
#include "screens/Theme.h"

#include <QGuiApplication>
#include <QMutex>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <cstdio>

namespace testing_support {
namespace {

QMutex warningsMutex;
QStringList warnings;

void collectMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    std::fprintf(stderr, "Qt: %s\n", qPrintable(message));
    QMutexLocker lock(&warningsMutex);
    warnings << message;
}

} // namespace

QStringList takeQtWarnings()
{
    QMutexLocker lock(&warningsMutex);
    return std::exchange(warnings, {});
}

} // namespace testing_support

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    qInstallMessageHandler(testing_support::collectMessage);
    QGuiApplication app(argc, argv);
    screens::Theme::installApplicationFont();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
