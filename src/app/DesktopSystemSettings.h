#pragma once

#include "platform/SystemSettings.h"

#include <filesystem>

namespace app {

// Opens the folder that stands in for a privacy pane in the desktop's file manager.
class DesktopSystemSettings final : public platform::SystemSettings {
public:
    // home: the signed-in user's home folder.
    explicit DesktopSystemSettings(std::filesystem::path home);
    void openPrivacyPane(std::string_view anchor) override;

private:
    std::filesystem::path home_;
};

} // namespace app
