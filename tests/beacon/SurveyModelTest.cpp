/*
 * Checks plain survey and replay data types. BeaconSurveyResponse factories set the response type
 * and only the matching optional field. The raw-value converters return nullopt outside the values
 * they know. A fresh BeaconSurveysConfig supplies a non-null default delegate that calls none of
 * the callbacks given to it. Wireframe, style and snapshot-status structs simply hold what is
 * assigned to them.
 */
#include "beacon/BeaconDisplaySurvey.h"
#include "beacon/BeaconSurveyResponse.h"
#include "beacon/BeaconSurveysConfig.h"
#include "beacon/RRWireframe.h"
#include "beacon/ViewTreeSnapshotStatus.h"

#include <gtest/gtest.h>

using beacon::BeaconSurveyResponse;
using beacon::BeaconSurveyResponseType;

TEST(SurveyModel, ResponseFactoriesFillOnlyTheirOwnField)
{
    // link(true) sets linkClicked alone. The rating, text and option fields are all checked empty
    // in one expression.
    const auto link = BeaconSurveyResponse::link(true);
    EXPECT_EQ(link.type(), BeaconSurveyResponseType::link);
    EXPECT_EQ(link.linkClicked(), true);
    EXPECT_FALSE(link.ratingValue() || link.textValue() || link.selectedOptions());

    // A rating response carries only its number; linkClicked stays unset.
    const auto rating = BeaconSurveyResponse::rating(4);
    EXPECT_EQ(rating.type(), BeaconSurveyResponseType::rating);
    EXPECT_EQ(rating.ratingValue(), 4);
    EXPECT_FALSE(rating.linkClicked().has_value());

    // openEnded accepts a missing answer and still records the openEnded type.
    const auto open = BeaconSurveyResponse::openEnded(std::nullopt);
    EXPECT_EQ(open.type(), BeaconSurveyResponseType::openEnded);
    EXPECT_FALSE(open.textValue().has_value());

    // A single choice is stored as a one-element list in selectedOptions.
    const auto single = BeaconSurveyResponse::singleChoice("Yes");
    EXPECT_EQ(single.selectedOptions(), std::vector<std::string>{"Yes"});
    const auto noChoice = BeaconSurveyResponse::singleChoice(std::nullopt);
    EXPECT_EQ(noChoice.type(), BeaconSurveyResponseType::singleChoice);
    EXPECT_FALSE(noChoice.selectedOptions().has_value()); // absent, not an empty list

    // Multiple choices keep every option passed, here two.
    const auto multiple = BeaconSurveyResponse::multipleChoice(std::vector<std::string>{"a", "b"});
    EXPECT_EQ(multiple.type(), BeaconSurveyResponseType::multipleChoice);
    EXPECT_EQ(multiple.selectedOptions()->size(), 2u);
}

TEST(SurveyModel, EnumerationsAcceptOnlyTheirRawValues)
{
    // 4 maps to multipleChoice. The values just above, 5, and below, -1, are both refused.
    EXPECT_EQ(beacon::beaconSurveyResponseTypeFromRawValue(4), BeaconSurveyResponseType::multipleChoice);
    EXPECT_EQ(beacon::beaconSurveyResponseTypeFromRawValue(5), std::nullopt);
    EXPECT_EQ(beacon::beaconSurveyResponseTypeFromRawValue(-1), std::nullopt);
    // For the rating type 1 is accepted as emoji and 2 is refused; for the text content type 0 is
    // text and 2 is refused.
    EXPECT_EQ(beacon::beaconDisplaySurveyRatingTypeFromRawValue(1), beacon::BeaconDisplaySurveyRatingType::emoji);
    EXPECT_EQ(beacon::beaconDisplaySurveyRatingTypeFromRawValue(2), std::nullopt);
    EXPECT_EQ(beacon::beaconDisplaySurveyTextContentTypeFromRawValue(0), beacon::BeaconDisplaySurveyTextContentType::text);
    EXPECT_EQ(beacon::beaconDisplaySurveyTextContentTypeFromRawValue(2), std::nullopt);
}

TEST(SurveyModel, DefaultDelegateDoesNothing)
{
    beacon::BeaconSurveysConfig config;
    auto delegate = config.surveysDelegate();
    ASSERT_NE(delegate, nullptr);
    bool called = false;
    // The survey holds one open question, so the delegate is given a non-empty survey.
    beacon::BeaconDisplaySurvey survey{.id = "s1", .name = "Survey"};
    survey.questions.push_back(std::make_shared<beacon::BeaconDisplayOpenQuestion>());
    // renderSurvey takes the survey and three callbacks, each of which would set called. The
    // second callback returns an empty next-question value.
    delegate->renderSurvey(
        survey, [&](const auto&) { called = true; }, [&](const auto&, auto, const auto&) {
            called = true;
            return std::optional<beacon::BeaconNextSurveyQuestion>();
        },
        [&](const auto&) { called = true; });
    // cleanupSurveys must not call any of the callbacks either, so called is checked only after
    // both calls.
    delegate->cleanupSurveys();
    EXPECT_FALSE(called);
    EXPECT_NE(beacon::BeaconSurveysConfig().surveysDelegate(), delegate); // each configuration has its own
}

TEST(SurveyModel, ReplayTypesHoldData)
{
    // The child's parentId names the frame's id, 1.
    beacon::RRWireframe frame{.id = 1, .width = 10, .height = 20};
    frame.childWireframes = std::vector<beacon::RRWireframe>{{.id = 2, .parentId = 1}};
    // value holds arbitrary JSON.
    frame.value = nlohmann::json{{"any", 1}};
    frame.style = beacon::RRStyle{.color = "#fff", .paddingTop = 4};
    EXPECT_EQ(frame.childWireframes->front().parentId, 1);
    EXPECT_EQ(frame.style->paddingTop, 4);
    // A default-constructed status has not sent a full snapshot.
    EXPECT_FALSE(beacon::ViewTreeSnapshotStatus{}.sentFullSnapshot);
}
