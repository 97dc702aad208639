#pragma once

#include <csignal>
#include <functional>
#include <iterator>
#include <memory>

class QSocketNotifier;

namespace app {

// SIGTERM, SIGINT and SIGHUP (a log-out, a service manager, Ctrl-C in the terminal)
// would end the process on the spot, skipping every teardown. While this object lives,
// each is turned into a call of onSignal on the thread that created it, from its event
// loop: the handler only writes the signal's number into a pipe that the loop watches.
// A second signal of a kind already received ends the process at once, as usual, so
// that a quit stuck in its teardown can still be cut short. One instance at a time.
class QuitSignals final {
public:
    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

    explicit QuitSignals(std::function<void(int signal)> onSignal);
    // Restores the handlers that were there before.
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    void readSignals();

    std::function<void(int)> onSignal_;
    int readEnd_ = -1;
    int writeEnd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction previous_[std::size(kSignals)] = {};
};

} // namespace app
