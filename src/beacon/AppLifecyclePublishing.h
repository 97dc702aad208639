#pragma once

#include "beacon/RegistrationToken.h"

#include <functional>

namespace beacon {

// Hands the application's lifecycle moments to registered callbacks, on the main
// thread. A callback stays registered while its token is held.
class AppLifecyclePublishing {
public:
    using Callback = std::function<void()>;

    virtual ~AppLifecyclePublishing() = default;
    [[nodiscard]] virtual RegistrationTokenPtr onDidBecomeActive(Callback callback) = 0;
    [[nodiscard]] virtual RegistrationTokenPtr onDidEnterBackground(Callback callback) = 0;
    [[nodiscard]] virtual RegistrationTokenPtr onDidFinishLaunching(Callback callback) = 0;
};

} // namespace beacon
