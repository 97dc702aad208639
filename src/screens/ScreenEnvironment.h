#pragma once

#include "data/iMessageDatabase.h"
#include "platform/Clock.h"
#include "platform/LogSink.h"
#include "platform/SystemSettings.h"
#include "platform/UserDefaults.h"
#include "screens/EventReporter.h"
#include "screens/RandomIndexSource.h"
#include "screens/UiScheduler.h"

#include <memory>

namespace screens {

// What the screens need of the machine, in one place: the app fills it with the real
// services, tests with fakes. scheduler and systemSettings have no default here (their
// real ones are Qt's, in the app).
struct ScreenEnvironment {
    std::shared_ptr<UiScheduler> scheduler;
    std::shared_ptr<platform::SystemSettings> systemSettings;
    std::shared_ptr<platform::LogSink> log = platform::stdoutLogSink();
    std::shared_ptr<platform::UserDefaults> defaults = platform::UserDefaults::standard();
    EventReporter events;
    // The Messages database's machine: home folder, file probe, opener.
    data::DatabaseEnvironment database;
    std::shared_ptr<RandomIndexSource> random = systemRandomIndexSource();
    std::shared_ptr<platform::Clock> clock = platform::systemClock();
};

// The user-defaults flag that sends later starts straight to the chat list.
inline constexpr char kHasCompletedOnboardingKey[] = "hasCompletedOnboarding";

} // namespace screens
