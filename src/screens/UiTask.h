#pragma once

#include "platform/LogSink.h"
#include "screens/LoadGeneration.h"
#include "screens/UiScheduler.h"

#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace screens {

// What a UI task runs with. Every UI task takes one among its arguments.
struct UiTaskContext {
    // Where the task waits: every suspension resumes on a later turn of this scheduler.
    std::shared_ptr<UiScheduler> scheduler;
    // Names the task in the line that reports a failure escaping its body.
    std::string name;
    std::shared_ptr<platform::LogSink> log = platform::stdoutLogSink();
    // The load the task works for. Once it is stale, the task ends at its next
    // suspension (its first step included) instead of going on.
    LoadToken load;
    // The screen's failure path, for an exception that escapes the body. Not called
    // when the load has gone stale meanwhile. May be empty: the log line is all there is.
    std::function<void(std::exception_ptr)> onFailure;
};

// A fire-and-forget coroutine on the UI thread, the way a screen runs its load:
//
//     static UiTask load(UiTaskContext context, std::shared_ptr<Model> self)
//     {
//         self->step();
//         co_await pause(300ms);
//         ...
//     }
//
//     load({.scheduler = scheduler, .name = "load", .log = log,
//           .load = generations.begin(), .onFailure = showError}, shared_from_this());
//
// The body starts on the next event-loop turn, not inside the call (a body needs a
// co_await or co_return to be a coroutine at all; without one it runs inside the
// call). Whatever the task must keep alive (its model above all) it takes by shared_ptr
// among its arguments, so the frame owns it until the body ends. A task whose load goes stale is ended at its
// next suspension: the frame is destroyed there, releasing what it holds, and no code
// after that co_await runs. An exception escaping the body is logged as
// "⚠️ [UI] <name>: <message>" and handed to onFailure.
class UiTask {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        template <typename... Args>
        explicit promise_type(const Args&... args) : context(contextAmong(args...))
        {
            static_assert((std::is_same_v<Args, UiTaskContext> || ...),
                          "a UiTask takes a UiTaskContext among its arguments");
        }

        UiTask get_return_object() noexcept { return {}; }
        auto initial_suspend() noexcept;
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;

        UiTaskContext context;

    private:
        template <typename First, typename... Rest>
        static const UiTaskContext& contextAmong(const First& first, const Rest&... rest)
        {
            if constexpr (std::is_same_v<First, UiTaskContext>)
                return first;
            else
                return contextAmong(rest...);
        }
        static const UiTaskContext& contextAmong(); // never chosen: the assertion above fails first
    };
};

namespace detail {

// Writes the failure line and calls the task's failure path; never throws.
void reportEscapedFailure(const UiTaskContext& context, std::exception_ptr failure) noexcept;

// Resumes a suspended task once, or ends it when its load went stale meanwhile. If it
// is dropped unrun, it destroys the frame so that what the task holds is released
// rather than leaked.
class Resumption {
public:
    explicit Resumption(UiTask::Handle handle) : handle_(handle) {}
    ~Resumption()
    {
        if (handle_)
            handle_.destroy();
    }
    Resumption(const Resumption&) = delete;
    Resumption& operator=(const Resumption&) = delete;

    void resume()
    {
        const UiTask::Handle handle = std::exchange(handle_, {});
        if (!handle)
            return;
        if (handle.promise().context.load.isStale())
            handle.destroy();
        else
            handle.resume();
    }
    // The suspension failed and the task goes on at once; this one must not touch it.
    void release() { handle_ = {}; }

private:
    UiTask::Handle handle_;
};

// Hands the task to whatever resumes it. If that throws, the task takes the exception
// at its co_await, so the resumption lets go of the frame first.
template <typename Arm>
void suspendWith(UiTask::Handle handle, Arm arm)
{
    auto resumption = std::make_shared<Resumption>(handle);
    try {
        arm(resumption);
    } catch (...) {
        resumption->release();
        throw;
    }
}

// Resumes on a later turn of the task's scheduler, once delay has passed.
inline void resumeLater(UiTask::Handle handle, std::chrono::milliseconds delay)
{
    suspendWith(handle, [handle, delay](const std::shared_ptr<Resumption>& resumption) {
        UiScheduler& scheduler = *handle.promise().context.scheduler;
        if (delay > std::chrono::milliseconds(0))
            scheduler.postAfter(delay, [resumption] { resumption->resume(); });
        else
            scheduler.post([resumption] { resumption->resume(); });
    });
}

} // namespace detail

inline auto UiTask::promise_type::initial_suspend() noexcept
{
    struct StartOnNextTurn {
        bool await_ready() const noexcept { return false; }
        void await_suspend(Handle handle) const { detail::resumeLater(handle, std::chrono::milliseconds(0)); }
        void await_resume() const noexcept {}
    };
    return StartOnNextTurn{};
}

inline void UiTask::promise_type::unhandled_exception() noexcept
{
    detail::reportEscapedFailure(context, std::current_exception());
}

// co_await pause(300ms): the task sleeps on its scheduler; other UI work runs meanwhile.
struct Pause {
    std::chrono::milliseconds duration;
    bool await_ready() const noexcept { return false; }
    void await_suspend(UiTask::Handle handle) const { detail::resumeLater(handle, duration); }
    void await_resume() const noexcept {}
};

inline Pause pause(std::chrono::milliseconds duration)
{
    return Pause{duration};
}

// co_await completion<T>(start): start(done) begins an asynchronous operation that calls
// done(value) exactly once, from any thread; the task resumes with the value on a later
// turn of its own scheduler. An exception thrown by start itself surfaces at the co_await.
template <typename T, typename Start>
auto completion(Start start)
{
    struct State {
        std::optional<T> value;
    };
    struct Awaiter {
        Start start;
        std::shared_ptr<State> state = std::make_shared<State>();

        bool await_ready() const noexcept { return false; }
        void await_suspend(UiTask::Handle handle)
        {
            detail::suspendWith(handle, [this, handle](const std::shared_ptr<detail::Resumption>& resumption) {
                std::shared_ptr<UiScheduler> scheduler = handle.promise().context.scheduler;
                start([state = state, resumption, scheduler](T value) mutable {
                    state->value = std::move(value);
                    scheduler->post([resumption] { resumption->resume(); });
                });
            });
        }
        T await_resume() { return std::move(*state->value); }
    };
    return Awaiter{std::move(start)};
}

} // namespace screens
