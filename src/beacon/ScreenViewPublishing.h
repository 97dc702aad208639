#pragma once

#include "beacon/RegistrationToken.h"

#include <functional>
#include <string>

namespace beacon {

// Hands the names of screens as they are shown to registered callbacks. A
// callback stays registered while its token is held.
class ScreenViewPublishing {
public:
    using Callback = std::function<void(const std::string& screenName)>;

    virtual ~ScreenViewPublishing() = default;
    [[nodiscard]] virtual RegistrationTokenPtr onScreenView(Callback callback) = 0;
};

} // namespace beacon
