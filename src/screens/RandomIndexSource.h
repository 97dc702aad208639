#pragma once

#include <cstddef>
#include <memory>

namespace screens {

// Uniform choices for the screens' phrase tables; scripted in tests.
class RandomIndexSource {
public:
    virtual ~RandomIndexSource() = default;
    // A uniformly drawn index in [0, count); count is at least 1.
    virtual std::size_t index(std::size_t count) = 0;
};

// Draws from the system's random source.
class SystemRandomIndexSource final : public RandomIndexSource {
public:
    std::size_t index(std::size_t count) override;
};

std::shared_ptr<RandomIndexSource> systemRandomIndexSource();

} // namespace screens
