#include "app/Application.h"

#include "app/AnalyticsClientSetup.h"
#include "app/AppDelegate.h"
#include "app/ApplicationNotificationBridge.h"
#include "app/BuildInfo.h"
#include "app/ContactsAccess.h"
#include "app/DesktopSystemSettings.h"
#include "app/MurmurexApp.h"
#include "app/QtMainExecutor.h"
#include "app/QuitSignals.h"
#include "beacon/DI.h"
#include "data/iMessageDatabase.h"
#include "platform/HomeFolder.h"
#include "platform/NotificationCenter.h"
#include "screens/Theme.h"

#include <QGuiApplication>
#include <QQuickView>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Murmurex_ScreensPlugin)

namespace app {

Application::Application(int& argc, char** argv)
{
    platform::setMainBundle(applicationBundle());
    gui_ = std::make_unique<QGuiApplication>(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Murmurex"));
    QGuiApplication::setApplicationVersion(QString::fromStdString(buildInfo().version));
    // Without a display there is no GPU context to be had: draw in software.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    screens::Theme::installApplicationFont();

    executor_ = std::make_shared<QtMainExecutor>();
    beacon::DI::main().setMainExecutor(executor_);
    beacon::DI::main().setKeyWindowScreen(std::make_shared<QtKeyWindowScreen>());
    contacts_ = installContactsManager(executor_);

    screens::ScreenEnvironment environment;
    environment.scheduler = executor_;
    environment.systemSettings = std::make_shared<DesktopSystemSettings>(platform::homeFolder());
    app_ = std::make_unique<MurmurexApp>(std::move(environment));
    delegate_ = std::make_unique<AppDelegate>(buildInfo().analyticsKey, buildInfo().analyticsHost,
                                              setUpAnalyticsClient);

    window_ = std::make_unique<QQuickView>();
    window_->setTitle(QStringLiteral("Murmurex"));
    window_->setColor(screens::Theme::color(QStringLiteral("windowBackground")));
    window_->setResizeMode(QQuickView::SizeRootObjectToView);
    window_->setMinimumSize(QSize(MurmurexApp::minimumWidth, MurmurexApp::minimumHeight));
    window_->resize(MurmurexApp::defaultWidth, MurmurexApp::defaultHeight);
    window_->setInitialProperties({{QStringLiteral("app"), QVariant::fromValue(app_.get())}});
    window_->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Murmurex/Screens/RootView.qml")));
    notifications_ = std::make_unique<ApplicationNotificationBridge>(platform::NotificationCenter::defaultCenter(),
                                                                     window_.get());
    // A log-out, a service manager or Ctrl-C quits the way closing the window does.
    quitSignals_ = std::make_unique<QuitSignals>([this](int) { window_->close(); });
}

Application::~Application()
{
    // The window's bindings read the app's state: take the window down first.
    quitSignals_.reset();
    notifications_.reset();
    window_.reset();
}

int Application::run()
{
    window_->show();
    executor_->post([this] {
        delegate_->applicationDidFinishLaunching();
        notifications_->postDidFinishLaunching();
    });
    // The content has appeared: run the start-up gate.
    executor_->post([this] { app_->checkPermissions(); });
    const int status = QGuiApplication::exec();
    // Removes the private copy of a database read from a folder that cannot be written.
    data::iMessageDatabase::closeShared();
    return status;
}

} // namespace app
