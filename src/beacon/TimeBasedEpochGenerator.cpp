#include "beacon/TimeBasedEpochGenerator.h"

#include "beacon/NoDestructor.h"

#include <cmath>

namespace beacon {

TimeBasedEpochGenerator::TimeBasedEpochGenerator(
    std::shared_ptr<platform::Clock> clock, std::shared_ptr<platform::RandomSource> random)
    : clock_(std::move(clock))
    , random_(std::move(random))
    , fallback_(std::random_device{}())
{
}

TimeBasedEpochGenerator& TimeBasedEpochGenerator::shared()
{
    static NoDestructor<TimeBasedEpochGenerator> instance;
    return instance.get();
}

platform::Uuid TimeBasedEpochGenerator::nextUUID()
{
    std::optional<platform::Uuid> uuid;
    {
        std::lock_guard lock(lock_);
        uuid = makeUUIDBytes();
    }
    return uuid ? *uuid : platform::Uuid::random(*random_);
}

std::uint64_t TimeBasedEpochGenerator::currentMillis() const
{
    const double millis = std::chrono::duration<double>(clock_->now().time_since_epoch()).count() * 1000.0;
    // A clock before 1970 (or a broken one) is clamped rather than converted with
    // undefined behaviour; the identifiers keep their form.
    if (!(millis >= 0.0))
        return 0;
    if (millis >= 18446744073709551616.0)
        return UINT64_MAX;
    return static_cast<std::uint64_t>(millis);
}

std::optional<platform::Uuid> TimeBasedEpochGenerator::makeUUIDBytes()
{
    const std::uint64_t timestamp = currentMillis();
    if (timestamp == lastTimestamp_) {
        // Same millisecond: count up by one as an 80-bit big-endian number.
        for (auto it = lastEntropy_.rbegin(); it != lastEntropy_.rend(); ++it) {
            if (++*it != 0)
                break;
        }
    } else {
        // A new millisecond, or a clock that went back.
        lastTimestamp_ = timestamp;
        if (!random_->fill(lastEntropy_)) {
            for (auto& byte : lastEntropy_)
                byte = static_cast<std::uint8_t>(fallback_() & 0xFF);
        }
    }

    platform::Uuid::Bytes bytes{};
    for (int i = 0; i < 6; ++i)
        bytes[i] = static_cast<std::uint8_t>(timestamp >> (8 * (5 - i)));
    for (int i = 0; i < 10; ++i)
        bytes[6 + i] = lastEntropy_[i];
    bytes[6] = static_cast<std::uint8_t>(0x70 | (bytes[6] & 0x0F));
    bytes[8] = static_cast<std::uint8_t>(0x80 | (bytes[8] & 0x3F));
    return platform::Uuid(bytes);
}

} // namespace beacon
