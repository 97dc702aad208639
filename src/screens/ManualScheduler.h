#pragma once

#include "screens/UiScheduler.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

namespace screens {

// A scheduler on virtual time for tests and the screenshot harness: nothing runs until
// the owner says so, and time only moves when work is run.
class ManualScheduler final : public UiScheduler {
public:
    using Duration = std::chrono::milliseconds;

    void schedule(Duration delay, std::function<void()> work) override;

    // Runs the work due now, including work it schedules with zero delay; time stays.
    // Returns the number of items run.
    int runDue();
    // Moves time forward by step, running everything that falls due on the way in order.
    int advance(Duration step);
    // Runs until nothing is pending, moving time to each item as it falls due.
    int runAll();

    Duration now() const;
    bool idle() const;

private:
    int runUntil(Duration limit);
    bool takeNext(Duration limit, std::function<void()>& work);

    mutable std::mutex mutex_;
    Duration now_{0};
    std::uint64_t sequence_ = 0;
    // Ordered by due time, then by scheduling order.
    std::map<std::pair<Duration, std::uint64_t>, std::function<void()>> pending_;
};

} // namespace screens
