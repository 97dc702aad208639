#pragma once

#include <cstdint>
#include <memory>
#include <utility>

namespace screens {

// Which load of a screen a piece of work belongs to. Once a newer load starts, the
// token is stale: a UI task carrying it ends at its next suspension, so it writes no
// state and sends no event after that.
class LoadToken {
public:
    // Work that belongs to no load: never stale.
    LoadToken() = default;

    bool isStale() const { return counter_ && *counter_ != generation_; }

private:
    friend class LoadGenerations;
    LoadToken(std::shared_ptr<const std::uint64_t> counter, std::uint64_t generation)
        : counter_(std::move(counter)), generation_(generation)
    {
    }

    std::shared_ptr<const std::uint64_t> counter_;
    std::uint64_t generation_ = 0;
};

// A screen's count of its loads; UI thread only. Starting a load (first appearance,
// refresh, "Try Again") with begin() makes every token handed out before stale.
class LoadGenerations {
public:
    LoadToken begin()
    {
        ++*counter_;
        return current();
    }
    // The running load's token, for work that joins it (the next page of the same list).
    LoadToken current() const { return LoadToken(counter_, *counter_); }

private:
    std::shared_ptr<std::uint64_t> counter_ = std::make_shared<std::uint64_t>(0);
};

} // namespace screens
