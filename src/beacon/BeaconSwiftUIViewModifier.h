#pragma once

#include "beacon/PropertyValue.h"

#include <memory>
#include <optional>
#include <string>
#include <typeinfo>

namespace beacon {

class BeaconSDK;

// What a screen attaches to its view so that every appearance is reported: a
// screen event ("$screen") or an event of its own name. The screen calls
// onAppear() each time its view appears (not once), on the main thread.
struct BeaconSwiftUIViewModifier {
    std::string viewEventName;
    // True: a screen event; false: a plain event named viewEventName.
    bool screenEvent = true;
    std::optional<Properties> properties;
    // The analytics object to report to; BeaconSDK::shared() when null.
    std::shared_ptr<BeaconSDK> beacon;

    void onAppear() const;
};

// The type's name without namespaces or template arguments, e.g. "ContentView"
// for screens::ContentView.
std::string unqualifiedTypeName(const std::type_info& type);

// Reports a screen each time `view` appears: under `screenName`, or the unqualified
// name of the view's dynamic type when none is given.
template <class View>
BeaconSwiftUIViewModifier beaconScreenView(const View& view, std::optional<std::string> screenName = std::nullopt,
    std::optional<Properties> properties = std::nullopt, std::shared_ptr<BeaconSDK> beacon = nullptr)
{
    return BeaconSwiftUIViewModifier {
        .viewEventName = screenName ? std::move(*screenName) : unqualifiedTypeName(typeid(view)),
        .screenEvent = true,
        .properties = std::move(properties),
        .beacon = std::move(beacon),
    };
}

// Reports the event `eventName` each time the view appears.
BeaconSwiftUIViewModifier beaconViewSeen(std::string eventName, std::optional<Properties> properties = std::nullopt,
    std::shared_ptr<BeaconSDK> beacon = nullptr);

} // namespace beacon
