/*
 * Fills buffers from the kernel through getrandom, looping until every byte is written.
 */
#include "platform/RandomSource.h"

#include <cerrno>
#include <sys/random.h>

namespace platform {

bool SystemRandomSource::fill(std::span<std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // One call may return fewer bytes than asked, so the loop continues from done.
        const ssize_t got = getrandom(bytes.data() + done, bytes.size() - done, 0);
        if (got < 0) {
            // An interrupted call is retried. Any other error returns false with the buffer partly
            // filled.
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

std::shared_ptr<RandomSource> systemRandomSource()
{
    static const auto source = std::make_shared<SystemRandomSource>();
    return source;
}

} // namespace platform
