#pragma once

#include "screens/RandomIndexSource.h"

#include <deque>
#include <stdexcept>

namespace testing_support {

// Answers with the indexes it was given, in order; fails the draw when out of script.
class ScriptedRandomIndexSource final : public screens::RandomIndexSource {
public:
    ScriptedRandomIndexSource() = default;
    explicit ScriptedRandomIndexSource(std::deque<std::size_t> script) : script_(std::move(script)) {}

    void push(std::size_t next) { script_.push_back(next); }
    std::size_t index(std::size_t count) override
    {
        if (script_.empty())
            throw std::logic_error("random draw not scripted");
        const std::size_t next = script_.front();
        script_.pop_front();
        if (next >= count)
            throw std::logic_error("scripted index out of range");
        lastCount = count;
        return next;
    }

    std::size_t lastCount = 0;

private:
    std::deque<std::size_t> script_;
};

} // namespace testing_support
