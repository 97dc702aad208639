#pragma once

#include <filesystem>

namespace platform {

// The signed-in user's home folder: $HOME, else the password database entry.
std::filesystem::path homeFolder();

} // namespace platform
