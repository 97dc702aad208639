#pragma once

#include "beacon/PropertyValue.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace beacon {

// Whether a value may stay in a property dictionary as it is: a text, a boolean,
// null, a finite number, or an array or dictionary made only of these (nested
// likewise). Dates, URLs, opaque objects and non-finite numbers are not.
bool isSerializable(const PropertyValue& value);

// The JSON form of the application's properties: values that may stay are kept,
// a URL becomes its absolute text, a date its whole-second UTC text
// ("2024-01-02T03:04:05Z"); anything else is dropped with the diagnostic
// "[Beacon] property: <key> isn't serializable, dropping the item". Conversion is
// not recursive: a date inside an array drops the whole entry.
// Texts and keys that are not valid UTF-8 get U+FFFD in place of the bad bytes.
// No dictionary or an empty one gives nothing; otherwise a JSON object (perhaps empty).
std::optional<nlohmann::json> sanitizeDictionary(const std::optional<Properties>& properties);

// The same for a dictionary that is already JSON (an object; anything else gives
// nothing): drops entries holding non-finite numbers and repairs bad UTF-8.
std::optional<nlohmann::json> sanitizeDictionary(const nlohmann::json& properties);

} // namespace beacon
