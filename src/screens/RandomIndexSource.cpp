#include "screens/RandomIndexSource.h"

#include "platform/RandomSource.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace screens {

std::size_t SystemRandomIndexSource::index(std::size_t count)
{
    if (count <= 1)
        return 0;
    // Draws from the one system random source; values in the short top range are
    // redrawn so that every index is equally likely.
    const std::uint64_t bound = count;
    const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() - std::numeric_limits<std::uint64_t>::max() % bound;
    const auto source = platform::systemRandomSource();
    for (int attempt = 0; attempt < 64; ++attempt) {
        std::uint8_t bytes[sizeof(std::uint64_t)];
        if (!source->fill(bytes))
            break;
        std::uint64_t value = 0;
        std::memcpy(&value, bytes, sizeof value);
        if (value < limit)
            return static_cast<std::size_t>(value % bound);
    }
    // The kernel's generator does not fail in practice; a fixed pick beats no pick.
    return 0;
}

std::shared_ptr<RandomIndexSource> systemRandomIndexSource()
{
    static const auto source = std::make_shared<SystemRandomIndexSource>();
    return source;
}

} // namespace screens
