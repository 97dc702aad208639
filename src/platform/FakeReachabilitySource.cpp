/*
 * A test double for a reachability source whose readings, start failures and deliveries are all
 * set by the test. mutex_ guards the flags, callback, failure plans and counters. deliveryMutex_
 * is held for the whole of each callback call, so stop() can wait out a delivery running on
 * another thread. deliveringThread_ lets a stop() made from inside the callback skip that wait.
 */
#include "platform/FakeReachabilitySource.h"

namespace platform {

FakeReachabilitySource::FakeReachabilitySource(ReachabilityFlags flags)
    : flags_(flags)
{
}

ReachabilityReading FakeReachabilitySource::readFlags()
{
    std::lock_guard lock(mutex_);
    ++reads_;
    // Each call counts as a read, failed or not; failReads(2, 5) makes the next two reads give no
    // flags and code 5, and the third succeed.
    if (failingReads_ > 0) {
        --failingReads_;
        return ReachabilityReading{std::nullopt, readFailureCode_};
    }
    return ReachabilityReading{flags_, 0};
}

std::int32_t FakeReachabilitySource::start(Callback callback)
{
    std::lock_guard lock(mutex_);
    ++starts_;
    // A failing start keeps the earlier callback but still counts in startCount().
    if (startFailureCode_ != 0) {
        return startFailureCode_;
    }
    callback_ = std::move(callback);
    return 0;
}

void FakeReachabilitySource::stop()
{
    // Waits for a delivery on another thread, so that none follows stop().
    const bool fromDelivery = [&] {
        std::lock_guard lock(mutex_);
        return deliveringThread_ == std::this_thread::get_id();
    }();
    std::unique_lock delivery(deliveryMutex_, std::defer_lock);
    // deliveryMutex_ is not recursive: the delivering thread already holds it, so locking it again
    // would deadlock.
    if (!fromDelivery) {
        delivery.lock();
    }
    std::lock_guard lock(mutex_);
    callback_ = nullptr;
}

void FakeReachabilitySource::setFlags(ReachabilityFlags flags)
{
    {
        std::lock_guard lock(mutex_);
        flags_ = flags;
    }
    deliver();
}

void FakeReachabilitySource::deliver()
{
    std::lock_guard delivery(deliveryMutex_);
    Callback callback;
    ReachabilityFlags flags = 0;
    {
        std::lock_guard lock(mutex_);
        // The callback is copied and then called outside mutex_, so it can call stop() or
        // readFlags() without deadlocking.
        callback = callback_;
        flags = flags_;
        deliveringThread_ = std::this_thread::get_id();
    }
    if (callback) {
        callback(flags);
    }
    std::lock_guard lock(mutex_);
    deliveringThread_ = {};
}

void FakeReachabilitySource::failReads(int count, std::int32_t code)
{
    std::lock_guard lock(mutex_);
    failingReads_ = count;
    readFailureCode_ = code;
}

void FakeReachabilitySource::failStart(std::int32_t code)
{
    std::lock_guard lock(mutex_);
    startFailureCode_ = code;
}

bool FakeReachabilitySource::isStarted() const
{
    std::lock_guard lock(mutex_);
    return static_cast<bool>(callback_);
}

int FakeReachabilitySource::startCount() const
{
    std::lock_guard lock(mutex_);
    return starts_;
}

int FakeReachabilitySource::readCount() const
{
    std::lock_guard lock(mutex_);
    return reads_;
}

} // namespace platform
