/*
 * Turns Qt's application-state and window signals into named notifications, posted to a
 * notification center with the Qt application as sender. It also reports the focused window's
 * screen size. The active_ flag makes active and resign notices strictly alternate. After
 * construction, postDidFinishLaunching is called once: it posts the launch notice, and if the app
 * is already in front it posts the first active notice too.
 */
#include "app/ApplicationNotificationBridge.h"

#include "platform/ApplicationNotifications.h"
#include "platform/NotificationCenter.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace app {

namespace names = platform::ApplicationNotification;

ApplicationNotificationBridge::ApplicationNotificationBridge(std::shared_ptr<platform::NotificationCenter> center,
                                                             QWindow* window)
    : center_(std::move(center))
    , window_(window)
{
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        const bool active = state == Qt::ApplicationActive;
        // Qt repeats a state on some platforms; the notifications mark changes only.
        if (active == active_)
            return;
        active_ = active;
        post(active ? names::didBecomeActive : names::didResignActive);
    });
    if (window_) {
        connect(window_, &QWindow::activeChanged, this, [this] {
            // window_ is a QPointer, so it is checked again in case the window has been destroyed;
            // only gaining focus is reported, never losing it.
            if (window_ && window_->isActive())
                post(names::windowDidBecomeKey);
        });
        connect(window_, &QWindow::screenChanged, this, [this] { post(names::windowDidChangeScreen); });
    }
}

void ApplicationNotificationBridge::postDidFinishLaunching()
{
    post(names::didFinishLaunching);
    // An application that starts in front never reports a change to active.
    if (QGuiApplication::applicationState() == Qt::ApplicationActive && !active_) {
        active_ = true;
        post(names::didBecomeActive);
    }
}

void ApplicationNotificationBridge::post(std::string_view name)
{
    center_->post(std::string(name), qGuiApp);
}

std::optional<platform::ScreenSize> QtKeyWindowScreen::keyWindowScreenSize() const
{
    const QWindow* window = QGuiApplication::focusWindow();
    // Empty when no window has focus or the focused window is on no screen.
    if (!window || !window->screen())
        return std::nullopt;
    const QSize size = window->screen()->size();
    return platform::ScreenSize{static_cast<double>(size.width()), static_cast<double>(size.height())};
}

} // namespace app
