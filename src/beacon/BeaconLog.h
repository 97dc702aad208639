#pragma once

#include "platform/LogSink.h"

#include <memory>
#include <string_view>

namespace beacon {

// The module-wide debug flag: false at start; every diagnostic of the analytics
// client is written only while it is on. Read and written from any thread.
bool isDebugEnabled();
void setDebugEnabled(bool enabled);

// Writes one diagnostic line while the debug flag is on: "[Beacon] " followed by
// `message` (a message that already starts with "[Beacon] " is written as it is).
void beaconLog(std::string_view message);

// Where the lines go: standard output unless replaced (tests capture them).
// nullptr restores standard output.
void setBeaconLogSink(std::shared_ptr<platform::LogSink> sink);

} // namespace beacon
