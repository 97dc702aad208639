#pragma once

#include "beacon/BaseScreenViewPublisher.h"

#include <memory>

namespace beacon {

// The process-wide screen-view publisher. Nothing on this platform hooks into the
// view machinery, so it only keeps registrations until screens hand it their names
// through publishScreenView().
class ApplicationScreenViewPublisher final : public BaseScreenViewPublisher {
public:
    // Created on first use; never destroyed.
    static std::shared_ptr<ApplicationScreenViewPublisher> shared();

    // Whether the platform's view appearance was hooked: never here.
    bool hasSwizzled() const { return false; }
};

} // namespace beacon
