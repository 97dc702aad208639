/*
 * Implements MainExecutor by forwarding every call to one owned SerialQueue, whose worker thread
 * serves as the main thread.
 */
#include "platform/QueueMainExecutor.h"

namespace platform {

QueueMainExecutor::QueueMainExecutor(std::string label)
    : queue_(std::move(label))
{
}

void QueueMainExecutor::post(Task task)
{
    queue_.async(std::move(task));
}

void QueueMainExecutor::postAfter(std::chrono::milliseconds delay, Task task)
{
    queue_.asyncAfter(delay, std::move(task));
}

bool QueueMainExecutor::isMainThread() const
{
    return queue_.isCurrent();
}

} // namespace platform
