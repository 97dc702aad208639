#pragma once

#include <optional>
#include <string>

namespace beacon {

// The outcome of one batch or snapshot upload.
struct BeaconBatchUploadInfo {
    // The HTTP status; absent when no answer arrived or no request was sent.
    std::optional<int> statusCode;
    // What the transport said when the request failed without an answer.
    std::optional<std::string> error;
};

} // namespace beacon
