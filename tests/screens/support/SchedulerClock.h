#pragma once

#include "platform/Clock.h"
#include "screens/ManualScheduler.h"

#include <memory>

namespace testing_support {

// A clock that reads the virtual time of a ManualScheduler, so that durations measured
// by a screen are exactly the pauses it waited through.
class SchedulerClock final : public platform::Clock {
public:
    explicit SchedulerClock(std::shared_ptr<screens::ManualScheduler> scheduler,
                            WallTime start = WallTime{std::chrono::seconds(1'700'000'000)})
        : scheduler_(std::move(scheduler)), start_(start)
    {
    }
    WallTime now() const override { return start_ + scheduler_->now(); }
    SteadyTime steadyNow() const override { return SteadyTime{} + scheduler_->now(); }

private:
    std::shared_ptr<screens::ManualScheduler> scheduler_;
    WallTime start_;
};

} // namespace testing_support
