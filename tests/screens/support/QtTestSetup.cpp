/*
 * Collects every Qt warning or worse into one list that the message handler fills and
 * takeQtWarnings empties, under a mutex because Qt may call the handler from any thread.
 * prepareQtForTests has to run before the QGuiApplication is built, and finishQtSetup after it.
 */
#include "QtTestSetup.h"

#include "screens/Theme.h"

#include <QMutex>
#include <QQuickWindow>

#include <cstdio>
#include <utility>

namespace testing_support {
namespace {

QMutex& warningsMutex()
{
    static QMutex mutex;
    return mutex;
}

QStringList& warnings()
{
    static QStringList collected;
    return collected;
}

void collectMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Debug and info messages are dropped entirely: they are neither printed nor collected.
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    std::fprintf(stderr, "Qt: %s\n", qPrintable(message));
    QMutexLocker lock(&warningsMutex());
    warnings() << message;
}

} // namespace

void prepareQtForTests()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    qInstallMessageHandler(collectMessage);
}

void finishQtSetup()
{
    screens::Theme::installApplicationFont();
    // Start-up notes (such as a missing runtime folder) are not the tests' business.
    takeQtWarnings();
}

QStringList takeQtWarnings()
{
    QMutexLocker lock(&warningsMutex());
    // Swaps in an empty list, so each warning is handed out once and a later call starts fresh.
    return std::exchange(warnings(), {});
}

} // namespace testing_support
