#pragma once

#include <exception>
#include <string>

namespace screens {

// The group chat screen's error text for what ended its load: "Failed to load
// statistics: " and the error's description. The database errors have no text of their
// own, so they read as the platform's generic description of an error case.
std::string statisticsLoadErrorMessage(std::exception_ptr error);

} // namespace screens
