#pragma once

#include <memory>
#include <new>
#include <utility>

namespace beacon {

// Holds a process-wide object that is never destroyed, so that threads still
// running while the process exits never see it torn down.
template <class T>
class NoDestructor {
public:
    template <class... Args>
    explicit NoDestructor(Args&&... args)
    {
        std::construct_at(&value_, std::forward<Args>(args)...);
    }
    ~NoDestructor() { }
    NoDestructor(const NoDestructor&) = delete;
    NoDestructor& operator=(const NoDestructor&) = delete;

    T& get() { return value_; }
    T* operator->() { return &value_; }
    T& operator*() { return value_; }

private:
    union {
        T value_;
    };
};

} // namespace beacon
