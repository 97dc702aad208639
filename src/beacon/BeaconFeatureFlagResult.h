#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace beacon {

// The value of a feature flag: its variant, or whether it is on.
using FeatureFlagValue = std::variant<bool, std::string>;

// Everything known about one feature flag at the moment it was read. Immutable.
class BeaconFeatureFlagResult {
public:
    BeaconFeatureFlagResult(std::string key, bool enabled, std::optional<std::string> variant,
        std::optional<nlohmann::json> payload)
        : key_(std::move(key))
        , enabled_(enabled)
        , variant_(std::move(variant))
        , payload_(std::move(payload))
    {
    }

    const std::string& key() const { return key_; }
    // True when the flag has a variant, else the flag's boolean value.
    bool enabled() const { return enabled_; }
    const std::optional<std::string>& variant() const { return variant_; }
    // A text payload holding JSON comes parsed.
    const std::optional<nlohmann::json>& payload() const { return payload_; }

    // The variant when there is one, else enabled().
    FeatureFlagValue value() const
    {
        if (variant_)
            return *variant_;
        return enabled_;
    }

    // The payload as a T: as it is when it already is one; else, when it is an
    // object or an array, decoded through T's JSON conversion (from_json). Nothing
    // when there is no payload, decoding fails, or a text or number is not a T.
    template <class T>
    std::optional<T> payloadAs() const
    {
        if (!payload_)
            return std::nullopt;
        if constexpr (std::is_same_v<T, nlohmann::json>) {
            return *payload_;
        } else {
            if (alreadyIs<T>(*payload_))
                return payload_->template get<T>();
            if (!payload_->is_object() && !payload_->is_array())
                return std::nullopt;
            try {
                return payload_->template get<T>();
            } catch (const nlohmann::json::exception&) {
                return std::nullopt;
            }
        }
    }

private:
    template <class T>
    static bool alreadyIs(const nlohmann::json& value)
    {
        if constexpr (std::is_same_v<T, std::string>)
            return value.is_string();
        else if constexpr (std::is_same_v<T, bool>)
            return value.is_boolean();
        else if constexpr (std::is_integral_v<T>) {
            // Only a whole number the type can hold; nothing wraps around.
            if (value.is_number_unsigned())
                return value.template get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<T>::max());
            if (!value.is_number_integer())
                return false;
            const auto number = value.template get<std::int64_t>();
            if constexpr (std::is_signed_v<T>)
                return number >= std::numeric_limits<T>::min() && number <= std::numeric_limits<T>::max();
            else
                return number >= 0 && static_cast<std::uint64_t>(number) <= std::numeric_limits<T>::max();
        }
        else if constexpr (std::is_floating_point_v<T>)
            return value.is_number();
        else
            return false;
    }

    std::string key_;
    bool enabled_;
    std::optional<std::string> variant_;
    std::optional<nlohmann::json> payload_;
};

} // namespace beacon
