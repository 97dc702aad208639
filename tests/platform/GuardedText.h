#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace testing_support {

// A text whose bytes past a readable start lie in memory that cannot be read: code that
// looks at more of it than it should crashes instead of passing.
class GuardedText {
public:
    GuardedText(const std::string& readable, std::size_t unreadable)
    {
        const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        const std::size_t start = (page - readable.size() % page) % page; // the readable bytes end where a page ends
        guardSize_ = (unreadable + page - 1) / page * page;
        size_ = start + readable.size() + guardSize_;
        void* memory = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            throw std::runtime_error("cannot map memory");
        memory_ = static_cast<char*>(memory);
        std::memcpy(memory_ + start, readable.data(), readable.size());
        if (::mprotect(memory_ + start + readable.size(), guardSize_, PROT_NONE) != 0) {
            // The destructor never runs for a constructor that throws.
            ::munmap(memory_, size_);
            throw std::runtime_error("cannot protect memory");
        }
        text_ = std::string_view(memory_ + start, readable.size() + unreadable);
    }
    ~GuardedText() { ::munmap(memory_, size_); }
    GuardedText(const GuardedText&) = delete;
    GuardedText& operator=(const GuardedText&) = delete;

    std::string_view text() const { return text_; }

private:
    char* memory_ = nullptr;
    std::size_t size_ = 0;
    std::size_t guardSize_ = 0;
    std::string_view text_;
};

} // namespace testing_support
