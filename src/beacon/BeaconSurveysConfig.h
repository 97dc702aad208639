/*
 * Holds the delegate that would show surveys, starting with the do-nothing default, behind a mutex
 * so any thread may read or replace it.
 */
#pragma once

#include "beacon/BeaconSurveysDelegate.h"

#include <memory>
#include <mutex>

namespace beacon {

// The surveys part of a configuration: which delegate would show surveys.
class BeaconSurveysConfig {
public:
    BeaconSurveysConfig()
        : surveysDelegate_(std::make_shared<BeaconSurveysDefaultDelegate>())
    {
    }

    std::shared_ptr<BeaconSurveysDelegate> surveysDelegate() const
    {
        // Returns a copy of the pointer, so the caller keeps its delegate alive even if another
        // thread replaces it.
        std::lock_guard lock(mutex_);
        return surveysDelegate_;
    }
    void setSurveysDelegate(std::shared_ptr<BeaconSurveysDelegate> delegate)
    {
        std::lock_guard lock(mutex_);
        surveysDelegate_ = std::move(delegate);
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<BeaconSurveysDelegate> surveysDelegate_;
};

} // namespace beacon
