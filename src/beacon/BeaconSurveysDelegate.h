#pragma once

#include "beacon/BeaconDisplaySurvey.h"
#include "beacon/BeaconSurveyResponse.h"

#include <functional>
#include <optional>

namespace beacon {

// Shows surveys for the client. Nothing on this platform shows one; the default
// delegate does nothing.
class BeaconSurveysDelegate {
public:
    using OnSurveyShown = std::function<void(const BeaconDisplaySurvey&)>;
    // The answer to question `questionIndex`; returns where to go next, if anywhere.
    using OnSurveyResponse = std::function<std::optional<BeaconNextSurveyQuestion>(
        const BeaconDisplaySurvey&, std::int64_t questionIndex, const BeaconSurveyResponse&)>;
    using OnSurveyClosed = std::function<void(const BeaconDisplaySurvey&)>;

    virtual ~BeaconSurveysDelegate() = default;
    virtual void renderSurvey(const BeaconDisplaySurvey& survey, OnSurveyShown onSurveyShown,
        OnSurveyResponse onSurveyResponse, OnSurveyClosed onSurveyClosed) = 0;
    virtual void cleanupSurveys() = 0;
};

class BeaconSurveysDefaultDelegate final : public BeaconSurveysDelegate {
public:
    void renderSurvey(const BeaconDisplaySurvey&, OnSurveyShown, OnSurveyResponse, OnSurveyClosed) override { }
    void cleanupSurveys() override { }
};

} // namespace beacon
