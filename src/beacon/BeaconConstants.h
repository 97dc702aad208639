#pragma once

#include <string>
#include <string_view>

namespace beacon {

// The SDK's own name.
inline constexpr std::string_view beaconSdkName = "zezodez-udo";

// The SDK name and version sent on the wire (User-Agent, "$lib", "$lib_version").
// Code that embeds the SDK may replace them; reads and writes are thread-safe.
std::string beaconLibName();
void setBeaconLibName(std::string name);
std::string beaconVersion();
void setBeaconVersion(std::string version);

} // namespace beacon
