#pragma once

#include "ScopedIcuLocale.h"
#include "ScreenTestEnvironment.h"
#include "data/StatisticsRecords.h"
#include "data/iMessageRecords.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace testing_support {

// Small statistics records for the group chat screen's sections. People are e-mail
// handles, so without a Contacts match they are shown by the address's local part.

inline data::iMessageHandle person(std::int64_t id, const std::string& name)
{
    return {.id = id, .phoneNumber = name + "@example.com", .service = "iMessage"};
}

inline data::TapbackStats tapbacks(std::int64_t id, const std::string& name, std::int64_t received, std::int64_t sent,
                                   std::int64_t messages, data::ReactionBreakdown receivedBreakdown = {})
{
    return {.participantId = id,
            .participantHandle = person(id, name),
            .tapbacksReceived = received,
            .tapbacksSent = sent,
            .messagesSent = messages,
            .receivedBreakdown = receivedBreakdown};
}

inline data::Date utcDate(int year, unsigned month, unsigned day, int hour = 0, int minute = 0)
{
    using namespace std::chrono;
    return sys_days{std::chrono::year(year) / month / day} + hours(hour) + minutes(minute);
}

// Tests of the recap sections: names from an empty Contacts store of their own, numbers
// and dates in en_US.
class RecapSectionTest : public testing::Test {
protected:
    ScreenTestEnvironment environment_;
    ScopedIcuLocale locale_{"en_US"};
};

} // namespace testing_support
