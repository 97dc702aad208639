#include "app/DesktopSystemSettings.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace app {

DesktopSystemSettings::DesktopSystemSettings(std::filesystem::path home) : home_(std::move(home)) {}

void DesktopSystemSettings::openPrivacyPane(std::string_view anchor)
{
    const std::filesystem::path folder = platform::privacyPaneFolder(anchor, home_);
    // Like a deep link that cannot be opened, a failure here is silent.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
}

} // namespace app
