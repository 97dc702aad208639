/*
 * Sends every diagnostic through a process-wide atomic debug flag to a replaceable sink, which is
 * kept with its mutex in a function-local static. When no sink is set, the standard-output sink is
 * used.
 */
#include "beacon/BeaconLog.h"

#include <atomic>
#include <mutex>
#include <string>

namespace beacon {

namespace {

constexpr std::string_view kPrefix = "[Beacon] ";

std::atomic<bool>& debugFlag()
{
    static std::atomic<bool> flag{false};
    return flag;
}

struct SinkSlot {
    std::mutex mutex;
    std::shared_ptr<platform::LogSink> sink;
};

SinkSlot& sinkSlot()
{
    static SinkSlot slot;
    return slot;
}

std::shared_ptr<platform::LogSink> currentSink()
{
    auto& slot = sinkSlot();
    std::lock_guard lock(slot.mutex);
    // Returns a shared_ptr copy, so the sink stays alive for the write even if setBeaconLogSink
    // replaces it meanwhile; writeLine runs outside the lock.
    return slot.sink ? slot.sink : platform::stdoutLogSink();
}

} // namespace

bool isDebugEnabled()
{
    return debugFlag().load(std::memory_order_relaxed);
}

void setDebugEnabled(bool enabled)
{
    debugFlag().store(enabled, std::memory_order_relaxed);
}

void beaconLog(std::string_view message)
{
    if (!isDebugEnabled())
        return;
    // A message that already carries the prefix is written as it is, so no line reads "[Beacon]
    // [Beacon] ...".
    if (message.substr(0, kPrefix.size()) == kPrefix) {
        currentSink()->writeLine(message);
        return;
    }
    std::string line;
    line.reserve(kPrefix.size() + message.size());
    line.append(kPrefix).append(message);
    currentSink()->writeLine(line);
}

void setBeaconLogSink(std::shared_ptr<platform::LogSink> sink)
{
    auto& slot = sinkSlot();
    std::lock_guard lock(slot.mutex);
    slot.sink = std::move(sink);
}

} // namespace beacon
