/*
 * Routes UI work onto the main executor: a delay of zero or less posts it at once, and any
 * positive delay posts it after that delay.
 */
#include "screens/ExecutorUiScheduler.h"

namespace screens {

ExecutorUiScheduler::ExecutorUiScheduler(std::shared_ptr<platform::MainExecutor> executor)
    : executor_(std::move(executor))
{
}

void ExecutorUiScheduler::schedule(std::chrono::milliseconds delay, std::function<void()> work)
{
    if (delay <= std::chrono::milliseconds(0))
        executor_->post(std::move(work));
    else
        executor_->postAfter(delay, std::move(work));
}

} // namespace screens
