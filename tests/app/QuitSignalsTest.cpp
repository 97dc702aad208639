/*
 * Checks the object that catches each quit signal while it exists. A raised signal must not end
 * the process; it reaches the callback later, through the event loop, and the disposition is then
 * back to default. Handlers installed earlier must return when the object goes. Signals that were
 * ignored must stay ignored throughout.
 */
#include "SpinUntil.h"
#include "app/QuitSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

using testing_support::spinUntil;

void (*currentHandler(int signal))(int)
{
    // A null new action makes sigaction only report the current disposition without changing it.
    struct sigaction action = {};
    ::sigaction(signal, nullptr, &action);
    return action.sa_handler;
}

TEST(QuitSignalsTest, EachQuitSignalReachesTheEventLoopInsteadOfEndingTheProcess)
{
    for (const int signal : app::QuitSignals::kSignals) {
        SCOPED_TRACE(::strsignal(signal));
        std::vector<int> received;
        {
            app::QuitSignals quitSignals([&](int number) { received.push_back(number); });
            // raise returns after the handler has run, yet nothing has been received until
            // spinUntil pumps the loop.
            ASSERT_EQ(::raise(signal), 0);
            EXPECT_TRUE(received.empty()) << "the handler only wakes the loop";
            ASSERT_TRUE(spinUntil([&] { return !received.empty(); }));
            // Exactly one delivery, carrying the raised signal's number.
            EXPECT_EQ(received, std::vector<int>{signal});
            // A second one would end the process as usual.
            EXPECT_EQ(currentHandler(signal), SIG_DFL);
        }
        // Destroying the object delivers nothing more.
        EXPECT_EQ(received.size(), 1u);
    }
}

void earlierHandler(int) {}

TEST(QuitSignalsTest, TheEarlierHandlersComeBackWhenItGoes)
{
    // Installs a known function first, so restoring it can be checked by identity.
    for (const int signal : app::QuitSignals::kSignals)
        std::signal(signal, earlierHandler);
    {
        app::QuitSignals quitSignals([](int) {});
        for (const int signal : app::QuitSignals::kSignals)
            EXPECT_NE(currentHandler(signal), earlierHandler);
    }
    for (const int signal : app::QuitSignals::kSignals) {
        EXPECT_EQ(currentHandler(signal), earlierHandler);
        // Resets each signal to default so later tests start from a known disposition.
        std::signal(signal, SIG_DFL);
    }
}

// Started under nohup or as a background job, the app keeps the signals its starter ignored.
TEST(QuitSignalsTest, IgnoredSignalsStayIgnored)
{
    // SIG_IGN stands in for a starter that ignored these signals.
    for (const int signal : app::QuitSignals::kSignals)
        std::signal(signal, SIG_IGN);
    {
        app::QuitSignals quitSignals([](int) {});
        for (const int signal : app::QuitSignals::kSignals)
            EXPECT_EQ(currentHandler(signal), SIG_IGN);
    }
    for (const int signal : app::QuitSignals::kSignals) {
        EXPECT_EQ(currentHandler(signal), SIG_IGN);
        // The ignore survives the object's destruction, then is reset for later tests.
        std::signal(signal, SIG_DFL);
    }
}

} // namespace
