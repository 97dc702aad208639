#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Where console lines go: standard output in the app, a buffer in tests.
class LogSink {
public:
    virtual ~LogSink() = default;
    // One whole line, without its trailing newline.
    virtual void writeLine(std::string_view line) = 0;
};

class StdoutLogSink final : public LogSink {
public:
    void writeLine(std::string_view line) override;

private:
    std::mutex mutex_;
};

// Keeps every line; thread-safe.
class CapturingLogSink final : public LogSink {
public:
    void writeLine(std::string_view line) override;
    std::vector<std::string> lines() const;
    void clear();
    bool contains(std::string_view line) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Drops every line: for benchmarks, which measure building the lines but not printing them.
class NullLogSink final : public LogSink {
public:
    void writeLine(std::string_view) override {}
};

// The process-wide standard output sink.
std::shared_ptr<LogSink> stdoutLogSink();

} // namespace platform
