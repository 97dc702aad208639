#pragma once

#include "platform/KeyWindowScreen.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QWindow;

namespace platform {
class NotificationCenter;
}

namespace app {

// Turns Qt's application and window moments into the application notifications that
// Qt-free code (the analytics client's lifecycle publisher and event context) follows.
class ApplicationNotificationBridge final : public QObject {
    Q_OBJECT
public:
    ApplicationNotificationBridge(std::shared_ptr<platform::NotificationCenter> center, QWindow* window);

    // Launching has finished: called once, after the application delegate's own step.
    void postDidFinishLaunching();

private:
    void post(std::string_view name);

    std::shared_ptr<platform::NotificationCenter> center_;
    QPointer<QWindow> window_;
    bool active_ = false;
};

// The screen of the focused window, read on the main thread.
class QtKeyWindowScreen final : public platform::KeyWindowScreen {
public:
    std::optional<platform::ScreenSize> keyWindowScreenSize() const override;
};

} // namespace app
