#pragma once

#include "platform/MainExecutor.h"
#include "screens/UiScheduler.h"

#include <memory>

namespace screens {

// UI work on the main executor: the app's one main loop serves screens and the
// analytics client alike.
class ExecutorUiScheduler final : public UiScheduler {
public:
    explicit ExecutorUiScheduler(std::shared_ptr<platform::MainExecutor> executor);
    void schedule(std::chrono::milliseconds delay, std::function<void()> work) override;

private:
    std::shared_ptr<platform::MainExecutor> executor_;
};

} // namespace screens
