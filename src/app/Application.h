#pragma once

#include "data/ContactsManager.h"

#include <memory>

class QGuiApplication;
class QQuickView;

namespace app {

class AppDelegate;
class ApplicationNotificationBridge;
class MurmurexApp;
class QtMainExecutor;
class QuitSignals;

// The running program: the Qt application, its one window and the objects behind it.
class Application {
public:
    Application(int& argc, char** argv);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Shows the window and runs the event loop until the window closes, or until a
    // quit signal closes it.
    int run();

private:
    std::unique_ptr<QGuiApplication> gui_;
    std::shared_ptr<QtMainExecutor> executor_;
    std::unique_ptr<data::ContactsManager::SharedOverride> contacts_;
    std::unique_ptr<MurmurexApp> app_;
    std::unique_ptr<AppDelegate> delegate_;
    std::unique_ptr<QQuickView> window_;
    std::unique_ptr<ApplicationNotificationBridge> notifications_;
    std::unique_ptr<QuitSignals> quitSignals_;
};

} // namespace app
