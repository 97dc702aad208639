/*
 * The state shared by the queue and its worker thread holds the ready deque, the delayed multimap
 * and the stopping flag under one mutex. run() moves due delayed tasks to the end of the ready
 * deque and runs ready tasks one at a time with the lock released. When nothing is ready, it
 * sleeps on the condition variable until the next deadline or a notify. The destructor sets
 * stopping and takes out the delayed tasks, so the worker runs what is ready and exits.
 * runAndWait() posts a wrapper and blocks on a local condition variable until the worker signals
 * that it is done.
 */
#include "platform/SerialQueue.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace platform {

struct SerialQueue::State {
    std::string label;
    ExceptionHandler onException;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Task> ready;
    // Equal deadlines keep their submission order (multimap inserts after equals).
    std::multimap<Clock::time_point, Task> delayed;
    bool stopping = false;
    // Atomic because isCurrent() reads it from any thread.
    std::atomic<std::thread::id> worker{};

    // Uses the handler when there is one, and otherwise writes one line to standard error.
    void report(std::exception_ptr error) noexcept
    {
        try {
            if (onException) {
                onException(error);
                return;
            }
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "SerialQueue '%s': a task threw: %s\n", label.c_str(), e.what());
            } catch (...) {
                std::fprintf(stderr, "SerialQueue '%s': a task threw a non-standard exception\n", label.c_str());
            }
        } catch (...) {
            // A throwing handler must not end the worker either.
        }
    }

    void run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            const auto now = Clock::now();
            // Due tasks go behind those already ready, so they run after every task submitted
            // through async() before they fell due.
            while (!delayed.empty() && delayed.begin()->first <= now) {
                ready.push_back(std::move(delayed.begin()->second));
                delayed.erase(delayed.begin());
            }
            if (!ready.empty()) {
                Task task = std::move(ready.front());
                ready.pop_front();
                // Unlocked while the task runs, so that other threads, and the task itself, can
                // submit work meanwhile.
                lock.unlock();
                try {
                    task();
                } catch (...) {
                    report(std::current_exception());
                }
                task = nullptr; // release captures outside the lock
                lock.lock();
                continue;
            }
            // Checked only once ready is empty, so the tasks already queued when destruction began
            // still run before the worker exits.
            if (stopping)
                break;
            if (delayed.empty())
                wake.wait(lock);
            else {
                // A copy: the node may be gone by the time the wait returns.
                const auto deadline = delayed.begin()->first;
                wake.wait_until(lock, deadline);
            }
        }
        // Delayed tasks still present are destroyed after the unlock, so their captures are
        // released outside the lock.
        std::multimap<Clock::time_point, Task> dropped;
        dropped.swap(delayed);
        lock.unlock();
    }
};

SerialQueue::SerialQueue(std::string label, ExceptionHandler onException)
    : state_(std::make_shared<State>())
{
    state_->label = std::move(label);
    state_->onException = std::move(onException);
    // The worker holds its own reference to the state, so that it can outlive this
    // object when the queue is destroyed from inside one of its tasks.
    worker_ = std::thread([state = state_] { state->run(); });
    state_->worker = worker_.get_id();
}

SerialQueue::~SerialQueue()
{
    std::multimap<Clock::time_point, Task> dropped;
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        // Delayed tasks are taken out here, so the worker ends with only the ready ones.
        dropped.swap(state_->delayed);
    }
    state_->wake.notify_all();
    dropped.clear(); // captures are released outside the lock
    // Joining from the worker's own thread would never return. Detaching lets run() finish on the
    // state reference the thread holds.
    if (isCurrent())
        worker_.detach();
    else
        worker_.join();
}

void SerialQueue::async(Task task)
{
    {
        std::lock_guard lock(state_->mutex);
        state_->ready.push_back(std::move(task));
    }
    state_->wake.notify_all();
}

void SerialQueue::asyncAfter(Clock::duration delay, Task task)
{
    {
        std::lock_guard lock(state_->mutex);
        // Once destruction has begun, a new delayed task is dropped at once.
        if (state_->stopping)
            return;
        // With a delay of zero the deadline is now, so the worker moves the task to ready on its
        // next pass.
        state_->delayed.emplace(Clock::now() + delay, std::move(task));
    }
    state_->wake.notify_all();
}

bool SerialQueue::isCurrent() const
{
    return state_->worker.load() == std::this_thread::get_id();
}

const std::string& SerialQueue::label() const
{
    return state_->label;
}

void SerialQueue::runAndWait(const std::function<void()>& task)
{
    // On the worker, waiting for a task queued behind the current one would never end, so the task
    // runs in place.
    if (isCurrent()) {
        task();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    std::exception_ptr error;
    // The reference captures stay valid because this frame blocks until done is set.
    async([&] {
        try {
            task();
        } catch (...) {
            error = std::current_exception();
        }
        // Setting done under doneMutex means the waiter cannot miss the notify between its check
        // and its wait.
        std::lock_guard lock(doneMutex);
        done = true;
        doneSignal.notify_all();
    });
    std::unique_lock lock(doneMutex);
    doneSignal.wait(lock, [&] { return done; });
    // The task's exception reaches the waiting thread instead of the worker.
    if (error)
        std::rethrow_exception(error);
}

} // namespace platform
