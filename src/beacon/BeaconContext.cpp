/*
 * Gathers the properties that describe the app and device for events. create fills any missing
 * source with its process-wide default, builds the object, and then subscribes to window and
 * activation notifications; those refresh the stored screen size on the main thread. The static
 * context, the SDK info and the person properties are each computed once behind their own
 * once_flag and then cached. Person properties are built from the other two caches. dynamicContext
 * reads screen size, locale, time zone and reachability again on every call.
 */
#include "beacon/BeaconContext.h"

#include "beacon/BeaconConstants.h"
#include "beacon/DI.h"
#include "beacon/Reachability.h"

#include "platform/ApplicationNotifications.h"

#include <charconv>
#include <cstdint>

namespace beacon {
namespace {

// substr clamps to the text's length, so a prefix longer than the text simply compares unequal.
bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

std::shared_ptr<BeaconContext> BeaconContext::create(std::shared_ptr<Reachability> reachability)
{
    return create(Sources {.reachability = std::move(reachability)});
}

std::shared_ptr<BeaconContext> BeaconContext::create(Sources sources)
{
    // Every empty source is replaced before construction, so later code dereferences system,
    // mainExecutor and notificationCenter without null checks.
    if (!sources.bundle)
        sources.bundle = platform::mainBundle();
    if (!sources.system)
        sources.system = platform::systemInfo();
    if (!sources.keyWindowScreen)
        sources.keyWindowScreen = DI::main().keyWindowScreen();
    if (!sources.mainExecutor)
        sources.mainExecutor = DI::main().mainExecutor();
    if (!sources.notificationCenter)
        sources.notificationCenter = platform::NotificationCenter::defaultCenter();
    // weak_from_this only works once a shared_ptr owns the object, so registration runs after
    // make_shared rather than in the constructor; PrivateKey keeps outside code from calling the
    // constructor directly.
    auto context = std::make_shared<BeaconContext>(PrivateKey(), std::move(sources));
    context->registerNotifications();
    return context;
}

BeaconContext::BeaconContext(PrivateKey, Sources sources)
    : sources_(std::move(sources))
{
}

BeaconContext::~BeaconContext()
{
    unregisterNotifications();
}

void BeaconContext::registerNotifications()
{
    namespace names = platform::ApplicationNotification;
    // Observers hold only a weak pointer, so they never keep the context alive. A notification
    // arriving after destruction finds nothing to lock and does nothing.
    std::weak_ptr<BeaconContext> weak = weak_from_this();
    auto update = [weak](const platform::Notification&) {
        if (const auto context = weak.lock())
            context->updateScreenSize();
    };
    auto& center = *sources_.notificationCenter;
    auto becameKey = center.addObserver(std::string(names::windowDidBecomeKey), nullptr, update);
    auto changedScreen = center.addObserver(std::string(names::windowDidChangeScreen), nullptr, update);
    auto becameActive = center.addObserver(std::string(names::didBecomeActive), nullptr, update);
    std::lock_guard lock(observersLock_);
    windowDidBecomeKeyObserver_ = std::move(becameKey);
    windowDidChangeScreenObserver_ = std::move(changedScreen);
    appDidBecomeActiveObserver_ = std::move(becameActive);
}

void BeaconContext::unregisterNotifications()
{
    platform::NotificationToken becameKey;
    platform::NotificationToken changedScreen;
    platform::NotificationToken becameActive;
    {
        std::lock_guard lock(observersLock_);
        becameKey = std::move(windowDidBecomeKeyObserver_);
        changedScreen = std::move(windowDidChangeScreenObserver_);
        becameActive = std::move(appDidBecomeActiveObserver_);
    }
    // Released here, outside the lock: a release waits for an observer that runs.
}

void BeaconContext::updateScreenSize()
{
    const auto& executor = sources_.mainExecutor;
    // keyWindowScreenSize may only run on the main thread, so calls from any other thread post the
    // read there instead.
    if (executor->isMainThread()) {
        screenSize_.setValue(keyWindowScreenSize());
        return;
    }
    std::weak_ptr<BeaconContext> weak = weak_from_this();
    executor->post([weak] {
        if (const auto context = weak.lock())
            context->screenSize_.setValue(context->keyWindowScreenSize());
    });
}

// With no key-window source the size is absent; otherwise it is whatever the source reports.
std::optional<platform::ScreenSize> BeaconContext::keyWindowScreenSize() const
{
    if (!sources_.keyWindowScreen)
        return std::nullopt;
    return sources_.keyWindowScreen->keyWindowScreenSize();
}

std::string BeaconContext::deviceModel() const
{
    return sources_.system->machine().value_or(std::string());
}

// Order matters: longer family prefixes are tested before their stems, so "MacBookAir10,1" is
// caught before the plain "MacBook" test, and "MacPro7,1" before the generic "Mac" branch.
std::string BeaconContext::macModelName(std::string_view identifier)
{
    static constexpr std::string_view pro = "MacBook Pro";
    if (identifier.empty())
        return "Mac";
    if (startsWith(identifier, "MacBookAir"))
        return "MacBook Air";
    if (startsWith(identifier, "MacBookPro"))
        return std::string(pro);
    if (startsWith(identifier, "MacBook"))
        return "MacBook";
    if (startsWith(identifier, "Macmini"))
        return "Mac mini";
    if (startsWith(identifier, "MacPro"))
        return "Mac Pro";
    if (startsWith(identifier, "MacStudio") || startsWith(identifier, "Mac13"))
        return "Mac Studio";
    if (startsWith(identifier, "iMac"))
        return "iMac";
    // For generic identifiers, listed Air prefixes are checked first. For example, "Mac14,7"
    // matches no Air prefix but starts with "Mac14", so it gives "MacBook Pro"; "Mac16,1" falls
    // through to "Mac".
    if (startsWith(identifier, "Mac")) {
        for (std::string_view air : {"Mac14,2", "Mac14,15", "Mac15,3", "Mac15,6", "Mac15,7"})
            if (startsWith(identifier, air))
                return "MacBook Air";
        if (startsWith(identifier, "Mac14") || startsWith(identifier, "Mac15"))
            return std::string(pro);
        return "Mac";
    }
    // "VirtualMac…" does not start with "Mac", so it reaches this test.
    if (startsWith(identifier, "VirtualMac"))
        return "Mac (Virtual)";
    return "Mac";
}

// Empty text, a lone sign or any non-digit returns the text unchanged. For example, "-42" gives
// integer -42, "+7" gives 7 and "1.2" stays "1.2". A value beyond 64 bits makes from_chars report
// out of range and also stays text.
nlohmann::json BeaconContext::appBuildValue(const std::string& build)
{
    if (build.empty())
        return build;
    std::string_view digits = build;
    bool negative = false;
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty())
        return build;
    for (char c : digits)
        if (c < '0' || c > '9')
            return build;
    // Parsed with its sign so that the most negative 64-bit value fits.
    std::string signedDigits = (negative ? "-" : "") + std::string(digits);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), value);
    if (error != std::errc() || end != signedDigits.data() + signedDigits.size())
        return build;
    return value;
}

std::optional<std::string> BeaconContext::deviceName() const
{
    // Without a hardware model there is no name. Otherwise the model is returned as it is, except
    // the Apple case: vendor "Apple Inc." with model "MacBookPro18,3" gives "MacBook Pro".
    auto model = sources_.system->hardwareModel();
    if (!model)
        return std::nullopt;
    // Linux on Apple hardware: the firmware gives the Mac model identifier.
    const auto vendor = sources_.system->hardwareVendor();
    if (vendor && startsWith(*vendor, "Apple") && startsWith(*model, "Mac"))
        return macModelName(*model);
    return model;
}

// Keys are set only when their source has a value; without a bundle or an object info dictionary
// the app keys are omitted. For $app_name the name key wins over the display name, and device type
// and the three platform flags are fixed.
nlohmann::json BeaconContext::computeStaticContext() const
{
    auto context = nlohmann::json::object();
    const auto& bundle = sources_.bundle;
    const nlohmann::json& info = bundle ? bundle->infoDictionary() : nlohmann::json();
    if (info.is_object()) {
        if (const auto name = info.find(platform::Bundle::nameKey); name != info.end())
            context["$app_name"] = *name;
        else if (const auto display = info.find(platform::Bundle::displayNameKey); display != info.end())
            context["$app_name"] = *display;
        if (const auto version = info.find(platform::Bundle::shortVersionKey); version != info.end())
            context[appVersionKey] = *version;
        // Only a text build is converted; a non-text build value leaves "$app_build" out entirely.
        if (const auto build = info.find(platform::Bundle::versionKey); build != info.end() && build->is_string())
            context["$app_build"] = appBuildValue(build->get<std::string>());
    }
    if (bundle && bundle->bundleIdentifier())
        context["$app_namespace"] = *bundle->bundleIdentifier();

    const auto& system = *sources_.system;
    if (const auto vendor = system.hardwareVendor())
        context["$device_manufacturer"] = *vendor;
    if (const auto model = system.machine())
        context["$device_model"] = *model;
    context["$device_type"] = "Desktop";
    context[emulatorKey] = false;
    context["$is_ios_running_on_mac"] = false;
    context["$is_mac_catalyst_app"] = false;
    if (const auto name = deviceName())
        context["$device_name"] = *name;
    if (const auto name = system.osName())
        context["$os_name"] = *name;
    if (const auto version = system.osVersion())
        context["$os_version"] = *version;
    return context;
}

nlohmann::json BeaconContext::computeSdkInfo() const
{
    return {{"$lib", beaconLibName()}, {"$lib_version", beaconVersion()}};
}

// Calling theStaticContext and theSdkInfo here builds both caches first. Static keys that are
// missing are skipped, and the SDK keys are added last.
nlohmann::json BeaconContext::computePersonPropertiesContext()
{
    auto properties = nlohmann::json::object();
    const auto& staticContext = theStaticContext();
    for (std::string_view key : {appVersionKey, std::string_view("$app_build"), std::string_view("$app_namespace"),
                                 std::string_view("$os_name"), std::string_view("$os_version"),
                                 std::string_view("$device_type")}) {
        if (const auto found = staticContext.find(key); found != staticContext.end())
            properties[std::string(key)] = *found;
    }
    for (const auto& [key, value] : theSdkInfo().items())
        properties[key] = value;
    return properties;
}

// call_once makes concurrent first callers wait for the single computation. If it throws, the flag
// stays unset and the next call retries.
const nlohmann::json& BeaconContext::theStaticContext()
{
    std::call_once(staticOnce_, [this] { theStaticContext_ = computeStaticContext(); });
    return theStaticContext_;
}

const nlohmann::json& BeaconContext::theSdkInfo()
{
    std::call_once(sdkInfoOnce_, [this] { theSdkInfo_ = computeSdkInfo(); });
    return theSdkInfo_;
}

const nlohmann::json& BeaconContext::thePersonPropertiesContext()
{
    std::call_once(personPropertiesOnce_, [this] { thePersonPropertiesContext_ = computePersonPropertiesContext(); });
    return thePersonPropertiesContext_;
}

// Screen size appears only after updateScreenSize has stored one. The Wi-Fi and cellular flags
// appear only when a reachability source exists.
nlohmann::json BeaconContext::dynamicContext()
{
    auto context = nlohmann::json::object();
    if (const auto size = screenSize_.value()) {
        context["$screen_width"] = static_cast<float>(size->width);
        context["$screen_height"] = static_cast<float>(size->height);
    }
    if (const auto language = sources_.system->languageCode())
        context["$locale"] = *language;
    context["$timezone"] = sources_.system->timeZoneId();
    if (const auto& reachability = sources_.reachability) {
        context["$network_wifi"] = reachability->connection() == Reachability::Connection::wifi;
        context["$network_cellular"] = false;
    }
    return context;
}

} // namespace beacon
