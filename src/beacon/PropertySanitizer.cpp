/*
 * Turns application property dictionaries into JSON objects. isSerializable checks a value
 * recursively; toJson converts a value already found serialisable; each sanitizeDictionary keeps
 * or converts every top-level entry and drops the rest with a log line. Both overloads finish with
 * repairUtf8, so a result holding text that is not UTF-8 is rebuilt through the platform JSON
 * serialiser.
 */
#include "beacon/PropertySanitizer.h"

#include "beacon/BeaconLog.h"
#include "platform/JSONSerialization.h"

namespace beacon {

namespace {

nlohmann::json toJson(const PropertyValue& value)
{
    if (const auto* json = value.json())
        return *json;
    if (const auto* array = value.array()) {
        auto result = nlohmann::json::array();
        for (const auto& element : *array)
            result.push_back(toJson(element));
        return result;
    }
    if (const auto* object = value.object()) {
        auto result = nlohmann::json::object();
        for (const auto& [key, element] : *object)
            result[key] = toJson(element);
        return result;
    }
    return nullptr; // not reached for serialisable values
}

bool isSerializableJson(const nlohmann::json& value)
{
    // Containers are checked as they are. A scalar is first wrapped in a one-element array, so the
    // check sees it as an element of a container.
    if (value.is_structured())
        return platform::JSONSerialization::isValidJSONObject(value);
    return platform::JSONSerialization::isValidJSONObject(nlohmann::json::array({value}));
}

void dropItem(const std::string& key)
{
    beaconLog("property: " + key + " isn't serializable, dropping the item");
}

// Re-reads the object when it holds text that is not UTF-8, which comes back with
// U+FFFD in place of the bad bytes.
nlohmann::json repairUtf8(nlohmann::json object)
{
    // nlohmann's dump throws type_error on a string that is not valid UTF-8; only in that case is
    // the object written and read again.
    try {
        (void)object.dump();
        return object;
    } catch (const nlohmann::json::type_error&) {
        auto repaired = platform::JSONSerialization::jsonObject(platform::JSONSerialization::dump(object));
        // If the re-read yields nothing, the result is an empty object rather than no result.
        return repaired ? std::move(*repaired) : nlohmann::json::object();
    }
}

} // namespace

bool isSerializable(const PropertyValue& value)
{
    if (const auto* json = value.json())
        return isSerializableJson(*json);
    if (const auto* array = value.array()) {
        for (const auto& element : *array)
            if (!isSerializable(element))
                return false;
        return true;
    }
    if (const auto* object = value.object()) {
        for (const auto& [key, element] : *object)
            if (!isSerializable(element))
                return false;
        return true;
    }
    return false; // a date, a URL or an opaque object
}

std::optional<nlohmann::json> sanitizeDictionary(const std::optional<Properties>& properties)
{
    if (!properties || properties->empty())
        return std::nullopt;
    auto result = nlohmann::json::object();
    // Only top-level URLs and dates are converted, and only after isSerializable has failed. For
    // example, {"u": URL, "n": 1, "o": opaque} gives {"u": absolute text, "n": 1}, and "o" is
    // logged and dropped.
    for (const auto& [key, value] : *properties) {
        if (isSerializable(value))
            result[key] = toJson(value);
        else if (const auto* url = value.url())
            result[key] = url->absoluteString;
        else if (const auto* date = value.date())
            result[key] = toISO8601WholeSecondsString(*date);
        else
            dropItem(key);
    }
    // The repair runs once on the finished object, not per entry.
    return repairUtf8(std::move(result));
}

std::optional<nlohmann::json> sanitizeDictionary(const nlohmann::json& properties)
{
    if (!properties.is_object() || properties.empty())
        return std::nullopt;
    auto result = nlohmann::json::object();
    for (const auto& [key, value] : properties.items()) {
        // Each value is checked whole, so one failing value nested deep inside drops the entire
        // top-level entry.
        if (isSerializableJson(value))
            result[key] = value;
        else
            dropItem(key);
    }
    return repairUtf8(std::move(result));
}

} // namespace beacon
