/*
 * Builds the onboarding pages in display order. Each entry gives a title, a description, a symbol
 * icon name, a colour name and the two page flags.
 */
#include "screens/OnboardingStep.h"

namespace screens {

std::vector<OnboardingStep> onboardingSteps()
{
    // Only the third page sets isPermissionStep and only the fourth sets isContactsStep. The view
    // model finds the Full Disk Access and Contacts pages by these flags, not by position.
    return {
        {QStringLiteral("Welcome to Murmurex! 🎉"),
         QStringLiteral("Analyze your iMessage group chats and discover fun statistics about your conversations."),
         QStringLiteral("message.badge.fill"), QStringLiteral("blue"), false, false},
        {QStringLiteral("We Need Your Permission"),
         QStringLiteral("To analyze your messages, we need access to your iMessage database. Your messages stay "
                        "completely private on your Mac."),
         QStringLiteral("lock.shield.fill"), QStringLiteral("green"), false, false},
        {QStringLiteral("Grant Full Disk Access"), QStringLiteral("Follow these steps to grant access:"),
         QStringLiteral("gear"), QStringLiteral("orange"), true, false},
        {QStringLiteral("See Contact Names"),
         QStringLiteral("Allow access to your Contacts so we can show names instead of phone numbers."),
         QStringLiteral("person.crop.circle"), QStringLiteral("blue"), false, true},
    };
}

} // namespace screens
