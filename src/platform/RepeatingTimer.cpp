#include "platform/RepeatingTimer.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace platform {

struct RepeatingTimer::State : std::enable_shared_from_this<State> {
    std::shared_ptr<MainExecutor> executor;
    std::chrono::milliseconds interval;
    std::function<void()> tick;

    mutable std::mutex mutex; // guards running and generation
    bool running = false;
    // Each start() begins a new generation, so that ticks scheduled before a stop
    // are recognised as stale even after a restart.
    std::uint64_t generation = 0;

    std::mutex tickMutex; // held while a tick runs
    std::atomic<std::thread::id> tickingThread{};

    void schedule(std::uint64_t forGeneration)
    {
        std::weak_ptr<State> weak = weak_from_this();
        executor->postAfter(interval, [weak, forGeneration] {
            if (auto state = weak.lock())
                state->fire(forGeneration);
        });
    }

    bool isCurrent(std::uint64_t forGeneration) const
    {
        std::lock_guard lock(mutex);
        return running && generation == forGeneration;
    }

    void fire(std::uint64_t forGeneration)
    {
        {
            std::lock_guard tickLock(tickMutex);
            if (!isCurrent(forGeneration))
                return;
            tickingThread = std::this_thread::get_id();
            try {
                tick();
            } catch (...) {
                // A failing tick must not take the main loop down; the next one runs as planned.
            }
            tickingThread = std::thread::id{};
        }
        std::lock_guard lock(mutex);
        if (running && generation == forGeneration)
            schedule(forGeneration);
    }
};

RepeatingTimer::RepeatingTimer(std::shared_ptr<MainExecutor> executor, std::chrono::milliseconds interval,
    std::function<void()> tick)
    : state_(std::make_shared<State>())
{
    state_->executor = std::move(executor);
    state_->interval = interval;
    state_->tick = std::move(tick);
}

RepeatingTimer::~RepeatingTimer()
{
    stop();
}

void RepeatingTimer::start()
{
    std::lock_guard lock(state_->mutex);
    if (state_->running)
        return;
    state_->running = true;
    state_->schedule(++state_->generation);
}

void RepeatingTimer::stop()
{
    {
        std::lock_guard lock(state_->mutex);
        state_->running = false;
        ++state_->generation;
    }
    // Wait out a tick in progress on another thread; from inside the tick itself
    // there is nothing to wait for.
    if (state_->tickingThread.load() != std::this_thread::get_id())
        std::lock_guard tickLock(state_->tickMutex);
}

bool RepeatingTimer::isRunning() const
{
    std::lock_guard lock(state_->mutex);
    return state_->running;
}

std::chrono::milliseconds RepeatingTimer::interval() const
{
    return state_->interval;
}

} // namespace platform
