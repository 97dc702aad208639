#pragma once

#include <functional>
#include <memory>

namespace beacon {

// Keeps one registration alive: when the last reference to the token goes away,
// `onDealloc` runs once and the registration ends. Holders drop a registration by
// resetting their pointer.
class RegistrationToken {
public:
    explicit RegistrationToken(std::function<void()> onDealloc);
    ~RegistrationToken();
    RegistrationToken(const RegistrationToken&) = delete;
    RegistrationToken& operator=(const RegistrationToken&) = delete;

private:
    std::function<void()> onDealloc_;
};

using RegistrationTokenPtr = std::shared_ptr<RegistrationToken>;

} // namespace beacon
