#pragma once

#include "platform/ReachabilitySource.h"

#include <cstdint>
#include <mutex>
#include <thread>

namespace platform {

// A reachability source driven by the test: setFlags() delivers at once, on the calling thread.
class FakeReachabilitySource final : public ReachabilitySource {
public:
    explicit FakeReachabilitySource(ReachabilityFlags flags = ReachabilityFlag::reachable);

    ReachabilityReading readFlags() override;
    std::int32_t start(Callback callback) override;
    void stop() override;

    // Changes the flags and, while started, calls the callback with them.
    void setFlags(ReachabilityFlags flags);
    // Calls the callback (while started) with the current flags, changed or not.
    void deliver();
    // The next `count` reads fail with `code` (0 stops failing).
    void failReads(int count, std::int32_t code = 5);
    // start() fails with `code` (0: succeeds).
    void failStart(std::int32_t code);

    bool isStarted() const;
    int startCount() const;
    int readCount() const;

private:
    // Held while the callback runs, so that stop() can wait for it.
    std::mutex deliveryMutex_;
    mutable std::mutex mutex_;
    std::thread::id deliveringThread_;
    ReachabilityFlags flags_;
    Callback callback_;
    int failingReads_ = 0;
    std::int32_t readFailureCode_ = 0;
    std::int32_t startFailureCode_ = 0;
    int starts_ = 0;
    int reads_ = 0;
};

} // namespace platform
