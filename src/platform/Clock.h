#pragma once

#include <atomic>
#include <chrono>
#include <memory>

namespace platform {

// Wall-clock and monotonic time behind one interface so that tests can drive time.
class Clock {
public:
    using WallTime = std::chrono::system_clock::time_point;
    using SteadyTime = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    virtual WallTime now() const = 0;
    virtual SteadyTime steadyNow() const = 0;

    // Seconds since 2001-01-01 00:00:00 UTC, the reference date of Messages and of
    // the durations printed by the data layer.
    double absoluteTime() const;
};

// Seconds between the Unix epoch and 2001-01-01 00:00:00 UTC.
inline constexpr double kReferenceDateUnixSeconds = 978307200.0;

class SystemClock final : public Clock {
public:
    WallTime now() const override { return std::chrono::system_clock::now(); }
    SteadyTime steadyNow() const override { return std::chrono::steady_clock::now(); }
};

// A clock that only moves when told to; thread-safe.
class ManualClock final : public Clock {
public:
    explicit ManualClock(WallTime start = WallTime{std::chrono::seconds(1'700'000'000)});
    WallTime now() const override;
    SteadyTime steadyNow() const override;
    void advance(std::chrono::nanoseconds by);
    void set(WallTime to);
    // From now on every read of now() moves the clock on by step after answering, so
    // that code timing its own steps sees distinct, predictable readings.
    void advanceOnEachRead(std::chrono::nanoseconds step);

private:
    mutable std::atomic<std::int64_t> wallNanos_;
    mutable std::atomic<std::int64_t> steadyNanos_{0};
    std::atomic<std::int64_t> readStepNanos_{0};
};

// The process-wide real clock; stateless, so sharing it is free.
std::shared_ptr<Clock> systemClock();

} // namespace platform
