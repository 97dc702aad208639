/*
 * Reports view appearances to the analytics object and reduces a C++ type to its bare name for use
 * as a screen name.
 */
#include "beacon/BeaconSwiftUIViewModifier.h"

#include "beacon/BeaconSDK.h"

#include <cxxabi.h>

#include <cstdlib>

namespace beacon {

void BeaconSwiftUIViewModifier::onAppear() const
{
    // A view without its own analytics object reports to the shared one.
    BeaconSDK& target = beacon ? *beacon : BeaconSDK::shared();
    if (screenEvent)
        target.screen(viewEventName, properties);
    else
        target.capture(viewEventName, properties);
}

std::string unqualifiedTypeName(const std::type_info& type)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    // If demangling fails, the raw implementation name is used as it is.
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    // Template arguments go first, so that "::" inside them does not count.
    if (const auto angle = name.find('<'); angle != std::string::npos)
        name.erase(angle);
    // For example, "screens::ContentView<ns::T>" first loses "<ns::T>", then "screens::", leaving
    // "ContentView".
    if (const auto colons = name.rfind("::"); colons != std::string::npos)
        name.erase(0, colons + 2);
    return name;
}

BeaconSwiftUIViewModifier beaconViewSeen(
    std::string eventName, std::optional<Properties> properties, std::shared_ptr<BeaconSDK> beacon)
{
    // screenEvent is false here, so onAppear calls capture, not screen.
    return BeaconSwiftUIViewModifier {
        .viewEventName = std::move(eventName),
        .screenEvent = false,
        .properties = std::move(properties),
        .beacon = std::move(beacon),
    };
}

} // namespace beacon
