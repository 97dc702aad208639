#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace platform {

// Cryptographically secure random bytes.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // Fills every byte, or returns false (the bytes are then unspecified).
    virtual bool fill(std::span<std::uint8_t> bytes) = 0;
};

// The kernel's generator, through getrandom(2).
class SystemRandomSource final : public RandomSource {
public:
    bool fill(std::span<std::uint8_t> bytes) override;
};

std::shared_ptr<RandomSource> systemRandomSource();

} // namespace platform
