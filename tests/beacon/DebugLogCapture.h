/*
 * While it lives, routes the beacon log into a CapturingLogSink and turns debug logging on. When
 * destroyed, it turns debug off and unhooks the sink. Every query works on a copy of the lines
 * collected so far. Copying is deleted, so two objects cannot both unhook the same sink.
 */
#pragma once

#include "beacon/BeaconLog.h"
#include "platform/LogSink.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace beacontest {

// Turns the client's debug log on and collects its lines for as long as it lives.
class DebugLogCapture {
public:
    DebugLogCapture()
    {
        beacon::setBeaconLogSink(sink_);
        beacon::setDebugEnabled(true);
    }
    ~DebugLogCapture()
    {
        beacon::setDebugEnabled(false);
        beacon::setBeaconLogSink(nullptr);
    }
    DebugLogCapture(const DebugLogCapture&) = delete;
    DebugLogCapture& operator=(const DebugLogCapture&) = delete;

    std::vector<std::string> lines() const { return sink_->lines(); }
    bool contains(std::string_view line) const { return sink_->contains(line); }
    std::size_t count(std::string_view line) const
    {
        const auto all = lines();
        // Counts lines that are exactly equal to line, not lines that merely contain it.
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), line));
    }
    std::size_t countStartingWith(std::string_view prefix) const
    {
        const auto all = lines();
        return static_cast<std::size_t>(std::count_if(
            all.begin(), all.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
    }
    void clear() { sink_->clear(); }

private:
    std::shared_ptr<platform::CapturingLogSink> sink_ = std::make_shared<platform::CapturingLogSink>();
};

} // namespace beacontest
