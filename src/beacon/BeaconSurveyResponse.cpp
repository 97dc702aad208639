/*
 * Builds survey answers through factories that set the type and fill only the field matching that
 * type; raw integers convert back to a type only within the enum's range.
 */
#include "beacon/BeaconSurveyResponse.h"

namespace beacon {

std::optional<BeaconSurveyResponseType> beaconSurveyResponseTypeFromRawValue(std::int64_t rawValue)
{
    // Only 0 through 4 map to a type; for example, -1 or 5 gives nullopt.
    if (rawValue < 0 || rawValue > 4)
        return std::nullopt;
    return static_cast<BeaconSurveyResponseType>(rawValue);
}

BeaconSurveyResponse BeaconSurveyResponse::link(bool linkClicked)
{
    BeaconSurveyResponse response(BeaconSurveyResponseType::link);
    response.linkClicked_ = linkClicked;
    return response;
}

BeaconSurveyResponse BeaconSurveyResponse::rating(std::optional<std::int64_t> ratingValue)
{
    BeaconSurveyResponse response(BeaconSurveyResponseType::rating);
    response.ratingValue_ = ratingValue;
    return response;
}

BeaconSurveyResponse BeaconSurveyResponse::openEnded(std::optional<std::string> textValue)
{
    BeaconSurveyResponse response(BeaconSurveyResponseType::openEnded);
    response.textValue_ = std::move(textValue);
    return response;
}

BeaconSurveyResponse BeaconSurveyResponse::singleChoice(std::optional<std::string> selectedOption)
{
    BeaconSurveyResponse response(BeaconSurveyResponseType::singleChoice);
    // An absent option leaves the list absent, not empty.
    if (selectedOption)
        response.selectedOptions_ = std::vector<std::string>{std::move(*selectedOption)};
    return response;
}

BeaconSurveyResponse BeaconSurveyResponse::multipleChoice(std::optional<std::vector<std::string>> selectedOptions)
{
    BeaconSurveyResponse response(BeaconSurveyResponseType::multipleChoice);
    response.selectedOptions_ = std::move(selectedOptions);
    return response;
}

} // namespace beacon
