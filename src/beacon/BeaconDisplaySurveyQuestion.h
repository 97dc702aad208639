/*
 * Declares the question records of a survey: a polymorphic base holding the shared fields, one
 * derived struct per question kind, and the two small enums with checked conversions from raw
 * integers. The virtual destructor lets a question be held and destroyed through a base pointer.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace beacon {

// Enumerators equal the raw integers, so the FromRawValue functions cast only after range-checking
// 0 and 1.
enum class BeaconDisplaySurveyTextContentType : std::int64_t {
    text = 0,
    html = 1,
};

enum class BeaconDisplaySurveyRatingType : std::int64_t {
    number = 0,
    emoji = 1,
};

std::optional<BeaconDisplaySurveyTextContentType> beaconDisplaySurveyTextContentTypeFromRawValue(std::int64_t rawValue);
std::optional<BeaconDisplaySurveyRatingType> beaconDisplaySurveyRatingTypeFromRawValue(std::int64_t rawValue);

// One question of a survey (data only); the kinds below add their own fields.
struct BeaconDisplaySurveyQuestion {
    virtual ~BeaconDisplaySurveyQuestion() = default;

    std::string id;
    std::string question;
    std::optional<std::string> questionDescription;
    BeaconDisplaySurveyTextContentType questionDescriptionContentType = BeaconDisplaySurveyTextContentType::text;
    bool isOptional = false;
    std::optional<std::string> buttonText;
};

struct BeaconDisplayOpenQuestion : BeaconDisplaySurveyQuestion {};

struct BeaconDisplayLinkQuestion : BeaconDisplaySurveyQuestion {
    std::optional<std::string> link;
};

struct BeaconDisplayRatingQuestion : BeaconDisplaySurveyQuestion {
    BeaconDisplaySurveyRatingType ratingType = BeaconDisplaySurveyRatingType::number;
    // Both scale bounds default to zero and are not checked against each other here.
    std::int64_t scaleLowerBound = 0;
    std::int64_t scaleUpperBound = 0;
    std::string lowerBoundLabel;
    std::string upperBoundLabel;
};

struct BeaconDisplayChoiceQuestion : BeaconDisplaySurveyQuestion {
    std::vector<std::string> choices;
    bool hasOpenChoice = false;
    bool shuffleOptions = false;
    bool isMultipleChoice = false;
};

// Where a survey goes after an answer.
struct BeaconNextSurveyQuestion {
    std::int64_t questionIndex = 0;
    bool isSurveyCompleted = false;
};

} // namespace beacon
