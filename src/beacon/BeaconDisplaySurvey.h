/*
 * Plain data records for a survey about to be displayed. The survey holds its questions through
 * shared pointers to const base questions, so questions of any derived kind can be shared without
 * being changed. Its optional appearance is a set of visual settings, nearly all of them optional
 * text.
 */
#pragma once

#include "beacon/BeaconAPIDateFormatter.h"
#include "beacon/BeaconDisplaySurveyQuestion.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace beacon {

// The look of a survey as its definition sets it (data only; never shown here).
struct BeaconDisplaySurveyAppearance {
    std::optional<std::string> fontFamily;
    std::optional<std::string> backgroundColor;
    std::optional<std::string> borderColor;
    std::optional<std::string> submitButtonColor;
    std::optional<std::string> submitButtonText;
    std::optional<std::string> submitButtonTextColor;
    std::optional<std::string> textColor;
    std::optional<std::string> descriptionTextColor;
    std::optional<std::string> ratingButtonColor;
    std::optional<std::string> ratingButtonActiveColor;
    std::optional<std::string> inputBackground;
    std::optional<std::string> inputTextColor;
    std::optional<std::string> placeholder;
    // Unlike its neighbours this is not optional, so a missing setting reads as false.
    bool displayThankYouMessage = false;
    std::optional<std::string> thankYouMessageHeader;
    std::optional<std::string> thankYouMessageDescription;
    // The thank-you description reuses the text/html choice that question descriptions use.
    std::optional<BeaconDisplaySurveyTextContentType> thankYouMessageDescriptionContentType;
    std::optional<std::string> thankYouMessageCloseButtonText;
};

// A survey ready for display (data only; identified by `id`).
struct BeaconDisplaySurvey {
    std::string id;
    std::string name;
    std::vector<std::shared_ptr<const BeaconDisplaySurveyQuestion>> questions;
    std::optional<BeaconDisplaySurveyAppearance> appearance;
    std::optional<Date> startDate;
    std::optional<Date> endDate;
};

} // namespace beacon
