/*
 * Converts raw integers from survey definitions into the two content enums, accepting only 0 and
 * 1; anything else, such as 2 or -1, yields nothing.
 */
#include "beacon/BeaconDisplaySurveyQuestion.h"

namespace beacon {

std::optional<BeaconDisplaySurveyTextContentType> beaconDisplaySurveyTextContentTypeFromRawValue(std::int64_t rawValue)
{
    if (rawValue < 0 || rawValue > 1)
        return std::nullopt;
    return static_cast<BeaconDisplaySurveyTextContentType>(rawValue);
}

std::optional<BeaconDisplaySurveyRatingType> beaconDisplaySurveyRatingTypeFromRawValue(std::int64_t rawValue)
{
    if (rawValue < 0 || rawValue > 1)
        return std::nullopt;
    return static_cast<BeaconDisplaySurveyRatingType>(rawValue);
}

} // namespace beacon
