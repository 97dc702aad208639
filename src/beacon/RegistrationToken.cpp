/*
 * Stores a cleanup action and runs it when the token is destroyed, skipping an empty one.
 */
#include "beacon/RegistrationToken.h"

namespace beacon {

RegistrationToken::RegistrationToken(std::function<void()> onDealloc)
    : onDealloc_(std::move(onDealloc))
{
}

RegistrationToken::~RegistrationToken()
{
    if (onDealloc_)
        onDealloc_();
}

} // namespace beacon
