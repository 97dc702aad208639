/*
 * Keeps the analytics key, host and setup function, and once launching has finished runs that
 * setup before capturing the "app_launched" event.
 */
#include "app/AppDelegate.h"

namespace app {

AppDelegate::AppDelegate(std::string analyticsKey, std::string analyticsHost, AnalyticsSetup setUpAnalytics,
                         screens::EventReporter events)
    : analyticsKey_(std::move(analyticsKey))
    , analyticsHost_(std::move(analyticsHost))
    , setUpAnalytics_(std::move(setUpAnalytics))
    , events_(std::move(events))
{
}

void AppDelegate::applicationDidFinishLaunching()
{
    setUpAnalytics_(analyticsKey_, analyticsHost_);
    events_.captureEvent("app_launched");
}

} // namespace app
