#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>

namespace platform {

// One worker thread that runs its tasks one at a time, in the order they were
// submitted (delayed tasks join that order when they fall due).
//
// No exception ever leaves the worker: a throwing async task is reported to the
// queue's exception handler, and a throwing sync task is rethrown on the thread
// that waited for it.
class SerialQueue {
public:
    using Task = std::function<void()>;
    using Clock = std::chrono::steady_clock;
    using ExceptionHandler = std::function<void(std::exception_ptr)>;

    // `onException` receives what async tasks throw; by default one line goes to
    // standard error.
    explicit SerialQueue(std::string label, ExceptionHandler onException = {});
    // Runs the tasks already due, drops delayed ones not yet due, then joins the
    // worker. Destroyed from inside one of its own tasks, it lets the worker finish
    // on its own instead of joining itself.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(Task task);
    void asyncAfter(Clock::duration delay, Task task);

    // Runs `task` on the worker and waits for it; called from the worker itself it
    // runs at once, in place, so that a task may sync onto its own queue.
    template <class F>
    auto sync(F&& task) -> std::invoke_result_t<F&>
    {
        using Result = std::invoke_result_t<F&>;
        if constexpr (std::is_void_v<Result>) {
            runAndWait([&] { task(); });
        } else {
            std::optional<Result> result;
            runAndWait([&] { result.emplace(task()); });
            return std::move(*result);
        }
    }

    // True on the worker thread of this queue.
    bool isCurrent() const;
    const std::string& label() const;

private:
    struct State;
    void runAndWait(const std::function<void()>& task);

    std::shared_ptr<State> state_;
    std::thread worker_;
};

} // namespace platform
