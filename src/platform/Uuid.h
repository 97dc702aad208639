#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class RandomSource;

// A 128-bit universally unique identifier.
class Uuid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    // The nil UUID (all zero).
    Uuid() = default;
    explicit Uuid(const Bytes& bytes)
        : bytes_(bytes)
    {
    }

    const Bytes& bytes() const { return bytes_; }
    // 36 characters: upper-case hexadecimal digits in groups 8-4-4-4-12.
    std::string uuidString() const;
    int version() const { return bytes_[6] >> 4; }

    // Accepts the 8-4-4-4-12 form in either letter case; nothing else.
    static std::optional<Uuid> fromString(std::string_view text);
    // A random (version 4) UUID from `source`; falls back to the standard library's
    // generator when the source fails.
    static Uuid random(RandomSource& source);
    // Same, from the system's secure generator.
    static Uuid random();

    friend auto operator<=>(const Uuid&, const Uuid&) = default;
    friend bool operator==(const Uuid&, const Uuid&) = default;

private:
    Bytes bytes_{};
};

} // namespace platform
