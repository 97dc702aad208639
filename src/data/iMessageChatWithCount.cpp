// The texts the screens show for a listed chat: its name, its date range and the
// start of its history.
#include "data/iMessageRecords.h"

#include "data/CalendarDates.h"
#include "platform/InsertedText.h"

#include <algorithm>
#include <iterator>

namespace data {

namespace {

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
        joined += platform::insertedText(named[i]);
    }
    if (participants.size() > 3)
        joined += " & " + std::to_string(participants.size() - 3) + " more";
    return joined;
}

std::string iMessageChatWithCount::dateRangeText() const
{
    if (!oldestMessageDate || !newestMessageDate)
        return "No messages";
    const std::string oldest = mediumDateText(*oldestMessageDate);
    if (sameCalendarDay(*oldestMessageDate, *newestMessageDate))
        return oldest;
    return oldest + " - " + mediumDateText(*newestMessageDate);
}

std::string iMessageChatWithCount::sinceText() const
{
    if (!oldestMessageDate)
        return "No messages";
    return "Since " + mediumDateText(*oldestMessageDate);
}

} // namespace data
