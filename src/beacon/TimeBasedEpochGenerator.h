#pragma once

#include "platform/Clock.h"
#include "platform/RandomSource.h"
#include "platform/Uuid.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <random>

namespace beacon {

// Makes version-7 UUIDs: 48 bits of Unix time in milliseconds, then random bits,
// so that identifiers sort by creation time. Identifiers made in the same
// millisecond count up from the first one's random part, so they stay ordered.
class TimeBasedEpochGenerator {
public:
    explicit TimeBasedEpochGenerator(std::shared_ptr<platform::Clock> clock = platform::systemClock(),
        std::shared_ptr<platform::RandomSource> random = platform::systemRandomSource());
    TimeBasedEpochGenerator(const TimeBasedEpochGenerator&) = delete;
    TimeBasedEpochGenerator& operator=(const TimeBasedEpochGenerator&) = delete;

    // The process-wide generator (system clock, system random bytes); never destroyed.
    static TimeBasedEpochGenerator& shared();

    // Any thread. Never fails: should no version-7 identifier come out, a random
    // version-4 one is returned instead.
    platform::Uuid nextUUID();

private:
    // One generation step; the lock is held.
    std::optional<platform::Uuid> makeUUIDBytes();
    std::uint64_t currentMillis() const;

    std::shared_ptr<platform::Clock> clock_;
    std::shared_ptr<platform::RandomSource> random_;
    std::array<std::uint8_t, 10> lastEntropy_{};
    std::uint64_t lastTimestamp_ = 0;
    std::mutex lock_;
    std::mt19937_64 fallback_;
};

} // namespace beacon
