/*
 * StdoutLogSink writes each line with a newline and flushes, under its mutex, so lines from
 * several threads don't interleave. CapturingLogSink keeps the lines in memory for tests to copy,
 * search or clear. stdoutLogSink() hands out one shared instance, created on first use.
 */
#include "platform/LogSink.h"

#include <algorithm>
#include <cstdio>

namespace platform {

void StdoutLogSink::writeLine(std::string_view line)
{
    std::lock_guard lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void CapturingLogSink::writeLine(std::string_view line)
{
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
}

std::vector<std::string> CapturingLogSink::lines() const
{
    std::lock_guard lock(mutex_);
    return lines_;
}

void CapturingLogSink::clear()
{
    std::lock_guard lock(mutex_);
    lines_.clear();
}

bool CapturingLogSink::contains(std::string_view line) const
{
    std::lock_guard lock(mutex_);
    return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
}

std::shared_ptr<LogSink> stdoutLogSink()
{
    // A function-local static is initialised once, even with concurrent first calls.
    static const auto sink = std::make_shared<StdoutLogSink>();
    return sink;
}

} // namespace platform
