#pragma once

#include "beacon/BeaconEvent.h"

#include <functional>

namespace beacon {

// A before-send function: returns the event to send (the same one, changed or
// not, or another), or nullptr to drop it.
using BeforeSendBlock = std::function<BeaconEventPtr(BeaconEventPtr)>;

// Holds one before-send function as an object; there is no empty one.
class BoxedBeforeSendBlock {
public:
    explicit BoxedBeforeSendBlock(BeforeSendBlock block)
        : block_(std::move(block))
    {
    }
    const BeforeSendBlock& block() const { return block_; }

private:
    BeforeSendBlock block_;
};

} // namespace beacon
