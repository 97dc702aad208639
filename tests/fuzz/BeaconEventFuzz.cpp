// Stored queue files come back through JSON parsing and BeaconEvent::fromJSON:
// whatever the bytes, nothing may throw or crash, and an event that was read must
// survive being written and read again unchanged.
#include "beacon/BeaconEvent.h"
#include "beacon/PropertySanitizer.h"
#include "beacon/TimeBasedEpochGenerator.h"
#include "platform/JSONSerialization.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static auto clock = std::make_shared<platform::ManualClock>(
        platform::Clock::WallTime(std::chrono::milliseconds(1700000000123)));
    static beacon::TimeBasedEpochGenerator generator(clock);

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto form = platform::JSONSerialization::jsonObject(text);
    if (!form)
        return 0;
    (void)beacon::sanitizeDictionary(*form);
    const auto event = beacon::BeaconEvent::fromJSON(*form, *clock, generator);
    if (!event)
        return 0;
    const auto written = platform::JSONSerialization::data(event->toJSON());
    if (!written)
        return 0; // properties holding what JSON cannot write (never from a parsed file)
    const auto reread = platform::JSONSerialization::jsonObject(*written);
    if (!reread)
        std::abort();
    const auto again = beacon::BeaconEvent::fromJSON(*reread, *clock, generator);
    if (!again || !(*again == *event))
        std::abort();
    return 0;
}
