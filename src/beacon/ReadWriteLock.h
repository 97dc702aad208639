#pragma once

#include <mutex>
#include <shared_mutex>
#include <type_traits>
#include <utility>

namespace beacon {

// One small value behind a reader-writer lock: many readers at a time, or one
// writer. Reads copy the value out. The lock is not re-entrant: a `mutate` function
// must not touch the same ReadWriteLock again.
template <class T>
class ReadWriteLock {
public:
    explicit ReadWriteLock(T initial = T())
        : value_(std::move(initial))
    {
    }
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    T value() const
    {
        std::shared_lock lock(mutex_);
        return value_;
    }

    void setValue(T newValue)
    {
        std::unique_lock lock(mutex_);
        value_ = std::move(newValue);
    }

    // The one atomic read-modify-write: runs `change` on the value in place under the
    // write lock and returns what it returns.
    template <class F>
    auto mutate(F&& change) -> std::invoke_result_t<F&, T&>
    {
        std::unique_lock lock(mutex_);
        return change(value_);
    }

    // Runs `read` on the value under the read lock, without copying it.
    template <class F>
    auto read(F&& read) const -> std::invoke_result_t<F&, const T&>
    {
        std::shared_lock lock(mutex_);
        return read(value_);
    }

private:
    mutable std::shared_mutex mutex_;
    T value_;
};

} // namespace beacon
