#pragma once

#include <QString>

#include <vector>

namespace screens {

// One page of the onboarding flow.
struct OnboardingStep {
    QString title;
    QString description;
    // A system symbol name.
    QString icon;
    // A theme colour name, the tint of the icon.
    QString color;
    bool isPermissionStep = false;
    bool isContactsStep = false;
};

// The four pages, in order: welcome, why, Full Disk Access, Contacts.
std::vector<OnboardingStep> onboardingSteps();

} // namespace screens
