#pragma once

namespace beacon {

// What a session-replay recorder has sent for one view tree (data only).
struct ViewTreeSnapshotStatus {
    bool sentFullSnapshot = false;
    bool sentMetaEvent = false;
    bool keyboardVisible = false;
    bool lastSnapshot = false;
};

} // namespace beacon
