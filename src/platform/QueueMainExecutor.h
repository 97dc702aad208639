#pragma once

#include "platform/MainExecutor.h"
#include "platform/SerialQueue.h"

#include <string>

namespace platform {

// A main loop of its own on a SerialQueue, for programs and tests that run the
// client without the Qt event loop.
class QueueMainExecutor final : public MainExecutor {
public:
    explicit QueueMainExecutor(std::string label = "main");

    void post(Task task) override;
    void postAfter(std::chrono::milliseconds delay, Task task) override;
    bool isMainThread() const override;

    SerialQueue& queue() { return queue_; }

private:
    SerialQueue queue_;
};

} // namespace platform
