#include "app/QtMainExecutor.h"

#include <QMetaObject>
#include <QThread>
#include <QTimer>

namespace app {

QtMainExecutor::QtMainExecutor() : context_(std::make_unique<QObject>()) {}

QtMainExecutor::~QtMainExecutor() = default;

void QtMainExecutor::post(Task task)
{
    // Queued even on the main thread: a posted task never runs inside post().
    QMetaObject::invokeMethod(context_.get(), std::move(task), Qt::QueuedConnection);
}

void QtMainExecutor::postAfter(std::chrono::milliseconds delay, Task task)
{
    QObject* context = context_.get();
    if (isMainThread()) {
        QTimer::singleShot(delay, Qt::PreciseTimer, context, std::move(task));
        return;
    }
    // A timer belongs to the thread that starts it, so start it on the main thread.
    QMetaObject::invokeMethod(
        context, [context, delay, task = std::move(task)]() mutable {
            QTimer::singleShot(delay, Qt::PreciseTimer, context, std::move(task));
        },
        Qt::QueuedConnection);
}

bool QtMainExecutor::isMainThread() const
{
    return QThread::currentThread() == context_->thread();
}

} // namespace app
