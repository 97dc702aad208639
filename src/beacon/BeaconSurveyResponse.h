#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace beacon {

enum class BeaconSurveyResponseType : std::int64_t {
    link = 0,
    rating = 1,
    openEnded = 2,
    singleChoice = 3,
    multipleChoice = 4,
};

std::optional<BeaconSurveyResponseType> beaconSurveyResponseTypeFromRawValue(std::int64_t rawValue);

// One answer to a survey question; made only through the factories, each of which
// fills the field of its kind and leaves the others absent.
class BeaconSurveyResponse {
public:
    static BeaconSurveyResponse link(bool linkClicked);
    static BeaconSurveyResponse rating(std::optional<std::int64_t> ratingValue);
    static BeaconSurveyResponse openEnded(std::optional<std::string> textValue);
    // A one-element list, or absent when `selectedOption` is.
    static BeaconSurveyResponse singleChoice(std::optional<std::string> selectedOption);
    static BeaconSurveyResponse multipleChoice(std::optional<std::vector<std::string>> selectedOptions);

    BeaconSurveyResponseType type() const { return type_; }
    const std::optional<bool>& linkClicked() const { return linkClicked_; }
    const std::optional<std::int64_t>& ratingValue() const { return ratingValue_; }
    const std::optional<std::string>& textValue() const { return textValue_; }
    const std::optional<std::vector<std::string>>& selectedOptions() const { return selectedOptions_; }

private:
    explicit BeaconSurveyResponse(BeaconSurveyResponseType type)
        : type_(type)
    {
    }

    BeaconSurveyResponseType type_;
    std::optional<bool> linkClicked_;
    std::optional<std::int64_t> ratingValue_;
    std::optional<std::string> textValue_;
    std::optional<std::vector<std::string>> selectedOptions_;
};

} // namespace beacon
