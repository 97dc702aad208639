#pragma once

#include "beacon/BeaconLog.h"
#include "platform/LogSink.h"

#include <memory>
#include <string>
#include <vector>

// Turns the client's debug flag on (or off) for one test and captures its lines;
// restores the flag and standard output afterwards.
class BeaconLogCapture {
public:
    explicit BeaconLogCapture(bool debug = true)
        : previous_(beacon::isDebugEnabled())
    {
        beacon::setDebugEnabled(debug);
        beacon::setBeaconLogSink(sink_);
    }
    ~BeaconLogCapture()
    {
        beacon::setBeaconLogSink(nullptr);
        beacon::setDebugEnabled(previous_);
    }
    BeaconLogCapture(const BeaconLogCapture&) = delete;
    BeaconLogCapture& operator=(const BeaconLogCapture&) = delete;

    std::vector<std::string> lines() const { return sink_->lines(); }
    bool contains(const std::string& line) const { return sink_->contains(line); }
    // Lines that start with `prefix`.
    std::vector<std::string> linesStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (auto& line : sink_->lines())
            if (line.rfind(prefix, 0) == 0)
                found.push_back(line);
        return found;
    }
    void clear() { sink_->clear(); }

private:
    bool previous_;
    std::shared_ptr<platform::CapturingLogSink> sink_ = std::make_shared<platform::CapturingLogSink>();
};
