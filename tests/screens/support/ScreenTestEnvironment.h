#pragma once

#include "data/ContactsManager.h"
#include "fixtures/TempDir.h"
#include "platform/Clock.h"
#include "platform/ContactsStore.h"
#include "platform/LogSink.h"
#include "platform/ManualMainExecutor.h"
#include "platform/SqliteOpener.h"
#include "platform/SystemSettings.h"
#include "screens/AnalyticsSink.h"
#include "screens/ScreenEnvironment.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

struct CapturedEvent {
    std::string name;
    nlohmann::json properties;
};

class RecordingAnalyticsSink final : public screens::AnalyticsSink {
public:
    void capture(const std::string& event, const nlohmann::json& properties) override
    {
        events.push_back({event, properties});
        if (onCapture)
            onCapture(event);
    }
    std::vector<std::string> names() const;

    std::vector<CapturedEvent> events;
    std::function<void(const std::string&)> onCapture;
};

class RecordingSystemSettings final : public platform::SystemSettings {
public:
    void openPrivacyPane(std::string_view anchor) override { opened.emplace_back(anchor); }
    std::vector<std::string> opened;
};

// Whether the Messages database file can be opened, as the test decides.
class SwitchableFileReadProbe final : public platform::FileReadProbe {
public:
    std::string tryOpenForReading(const std::filesystem::path&) override
    {
        return readable ? std::string() : std::string("Operation not permitted");
    }
    bool readable = false;
};

// Contacts authorization states of a home folder.
enum class ContactsSetup { none, deniedFolder, store };

// A screen environment on fakes over a fresh home folder: virtual time, captured log,
// recorded events and settings panes, defaults in the temp folder, a Full Disk Access
// switch, and a Contacts manager of its own installed as the shared one.
class ScreenTestEnvironment {
public:
    explicit ScreenTestEnvironment(ContactsSetup contacts = ContactsSetup::none);
    ~ScreenTestEnvironment();

    screens::ScreenEnvironment environment() const;

    // Makes the next Contacts requests fail with an error instead of answering.
    void failContactsRequests() { contactsRequestsFail_ = true; }

    fixtures::TempDir home;
    // Moves with the scheduler's virtual time, for screens that time their own steps.
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::shared_ptr<platform::ManualMainExecutor> scheduler = std::make_shared<platform::ManualMainExecutor>(clock);
    std::shared_ptr<platform::CapturingLogSink> log = std::make_shared<platform::CapturingLogSink>();
    std::shared_ptr<RecordingAnalyticsSink> analytics = std::make_shared<RecordingAnalyticsSink>();
    std::shared_ptr<RecordingSystemSettings> systemSettings = std::make_shared<RecordingSystemSettings>();
    std::shared_ptr<SwitchableFileReadProbe> fileProbe = std::make_shared<SwitchableFileReadProbe>();
    std::shared_ptr<platform::UserDefaults> defaults;
    std::shared_ptr<platform::ContactsStore> contactsStore;
    std::shared_ptr<data::ContactsManager> contacts;

private:
    bool contactsRequestsFail_ = false;
    std::unique_ptr<data::ContactsManager::SharedOverride> sharedContacts_;
};

} // namespace testing_support
