#pragma once

#include "screens/UiScheduler.h"

#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace screens {

// A fire-and-forget coroutine on the UI thread, the way a screen runs its load:
//
//     static UiTask load(std::shared_ptr<UiScheduler> scheduler, std::shared_ptr<Model> self)
//     {
//         self->step();
//         co_await pause(300ms);
//         ...
//     }
//
// The body starts on the next event-loop turn, not inside the call. A task is never
// cancelled; whatever it must keep alive (its model above all) it takes by shared_ptr
// among its arguments, so the frame owns it until the body ends. Every UI task takes
// the scheduler it runs on among its arguments.
class UiTask {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        template <typename... Args>
        explicit promise_type(Args&... args)
        {
            static_assert((std::is_same_v<std::remove_cvref_t<Args>, std::shared_ptr<UiScheduler>> || ...),
                          "a UiTask takes a std::shared_ptr<UiScheduler> among its arguments");
            (adoptScheduler(args), ...);
        }

        UiTask get_return_object() noexcept { return {}; }
        auto initial_suspend() noexcept;
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        // Like a detached task whose result nobody reads, a body that throws just ends.
        void unhandled_exception() noexcept {}

        std::shared_ptr<UiScheduler> scheduler;

    private:
        void adoptScheduler(const std::shared_ptr<UiScheduler>& candidate)
        {
            if (!scheduler)
                scheduler = candidate;
        }
        template <typename Other>
        void adoptScheduler(const Other&)
        {
        }
    };
};

namespace detail {

// Resumes a suspended task once; if it is dropped unrun, it destroys the frame so that
// what the task holds is released rather than leaked.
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
    void resume() { std::exchange(handle_, {}).resume(); }

private:
    UiTask::Handle handle_;
};

inline void resumeLater(UiTask::Handle handle, std::chrono::milliseconds delay)
{
    UiScheduler& scheduler = *handle.promise().scheduler;
    auto resumption = std::make_shared<Resumption>(handle);
    scheduler.schedule(delay, [resumption] { resumption->resume(); });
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
// turn of its own scheduler.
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
            auto resumption = std::make_shared<detail::Resumption>(handle);
            std::shared_ptr<UiScheduler> scheduler = handle.promise().scheduler;
            start([state = state, resumption, scheduler](T value) mutable {
                state->value = std::move(value);
                scheduler->schedule(std::chrono::milliseconds(0), [resumption] { resumption->resume(); });
            });
        }
        T await_resume() { return std::move(*state->value); }
    };
    return Awaiter{std::move(start)};
}

} // namespace screens
