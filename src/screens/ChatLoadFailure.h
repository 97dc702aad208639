#pragma once

#include <exception>
#include <string>

namespace screens {

// How the chat list reports a failed load: the text of its error view, the
// "error_type" of its event, and the failure as it reads in a log line.
struct ChatLoadFailure {
    enum class Kind { databaseNotFound, permissionDenied, other };

    Kind kind = Kind::other;
    std::string message;
    std::string errorType;
    std::string description;
};

// Maps whatever a database call threw. Only a missing database and a refused open
// get texts of their own; every other failure reads as missing Full Disk Access,
// which is by far the likeliest cause on a Mac.
ChatLoadFailure chatLoadFailure(std::exception_ptr error);

} // namespace screens
