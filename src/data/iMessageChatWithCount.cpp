// The texts the screens show for a listed chat: its name, its date range and the
// start of its history.
#include "data/iMessageRecords.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <tuple>

namespace data {

namespace {

// ICU counts milliseconds since the Unix epoch.
UDate toUDate(Date date)
{
    return std::chrono::duration<double, std::milli>(date.time_since_epoch()).count();
}

// Medium date style, no time, in the user's locale and time zone; a new formatter
// each time so a changed locale or zone shows on the next read.
std::string mediumDate(Date date)
{
    std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, icu::Locale::getDefault()));
    if (!formatter)
        return {};
    icu::UnicodeString text;
    formatter->format(toUDate(date), text);
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

bool sameCalendarDay(Date first, Date second)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(status));
    if (U_FAILURE(status) || !calendar)
        return false;
    auto dayOf = [&](Date date) {
        calendar->setTime(toUDate(date), status);
        return std::tuple{calendar->get(UCAL_ERA, status), calendar->get(UCAL_EXTENDED_YEAR, status),
                          calendar->get(UCAL_DAY_OF_YEAR, status)};
    };
    const auto firstDay = dayOf(first);
    const auto secondDay = dayOf(second);
    return U_SUCCESS(status) && firstDay == secondDay;
}

// Contacts names count as named; formatted phone numbers "(555) ..." and bare
// e-mail-like texts do not.
bool looksNamed(const std::string& displayName)
{
    return !displayName.starts_with('(') && displayName.find('@') == std::string::npos;
}

} // namespace

std::optional<std::string> iMessageChatWithCount::displayName() const
{
    if (chat.displayName && !chat.displayName->empty())
        return chat.displayName;
    if (participants.empty())
        return std::nullopt;

    std::vector<std::string> named;
    std::vector<std::string> unnamed;
    for (const auto& participant : participants) {
        std::string name = participant.displayName();
        (looksNamed(name) ? named : unnamed).push_back(std::move(name));
    }
    named.insert(named.end(), std::make_move_iterator(unnamed.begin()), std::make_move_iterator(unnamed.end()));

    std::string joined;
    const std::size_t shown = std::min<std::size_t>(3, named.size());
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0)
            joined += ", ";
        joined += named[i];
    }
    if (participants.size() > 3)
        joined += " & " + std::to_string(participants.size() - 3) + " more";
    return joined;
}

std::string iMessageChatWithCount::dateRangeText() const
{
    if (!oldestMessageDate || !newestMessageDate)
        return "No messages";
    const std::string oldest = mediumDate(*oldestMessageDate);
    if (sameCalendarDay(*oldestMessageDate, *newestMessageDate))
        return oldest;
    return oldest + " - " + mediumDate(*newestMessageDate);
}

std::string iMessageChatWithCount::sinceText() const
{
    if (!oldestMessageDate)
        return "No messages";
    return "Since " + mediumDate(*oldestMessageDate);
}

} // namespace data
