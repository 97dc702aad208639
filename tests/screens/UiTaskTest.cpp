/*
 * Tests for UiTask coroutines run on a UiScheduler. ManualMainExecutor supplies virtual time:
 * drain runs the work that is due now, advance moves the clock and runs what falls due, and runAll
 * runs everything to its end. The tests cover the rules a task keeps. Its body starts on a later
 * turn, not inside the call. Pauses and completions resume it only from the scheduler. A stale
 * load token ends it at its next suspension. An escaping exception is logged and passed to
 * onFailure, and each ending releases the coroutine frame with everything it holds.
 */
#include "platform/LogSink.h"
#include "platform/ManualMainExecutor.h"
#include "screens/UiTask.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using screens::LoadGenerations;
using screens::LoadToken;
using platform::ManualMainExecutor;
using screens::UiScheduler;
using screens::UiTask;
using screens::UiTaskContext;

namespace {

// Builds a context named "task" with no log and no onFailure set; by default the load token is
// default-constructed, and in these tests such a task runs to its end.
UiTaskContext on(std::shared_ptr<UiScheduler> scheduler, LoadToken load = {})
{
    return {.scheduler = std::move(scheduler), .name = "task", .load = std::move(load)};
}

// Held by shared_ptr so that a weak_ptr or use_count can show when the task's frame lets go of it.
struct Model {
    std::vector<std::string> steps;
};

// Three steps split by two pauses, due 300ms and 800ms after the first step runs at virtual time
// 0.
UiTask pacedLoad(UiTaskContext, std::shared_ptr<Model> model)
{
    model->steps.push_back("start");
    co_await screens::pause(300ms);
    model->steps.push_back("after 300");
    co_await screens::pause(500ms);
    model->steps.push_back("after 800");
}

// Drops every piece of work unrun, as an event loop that is going away does.
class DroppingScheduler final : public UiScheduler {
public:
    // Counts each posted task and discards it without running it.
    void post(Task) override { ++dropped; }
    void postAfter(std::chrono::milliseconds, Task) override { ++dropped; }
    bool isMainThread() const override { return true; }
    int dropped = 0;
};

TEST(UiTaskTest, BodyStartsOnTheNextTurnAndPausesInVirtualTime)
{
    auto scheduler = std::make_shared<ManualMainExecutor>();
    auto model = std::make_shared<Model>();

    // The returned UiTask is thrown away; the body still runs later, through work posted to the
    // scheduler.
    pacedLoad(on(scheduler), model);
    EXPECT_TRUE(model->steps.empty()) << "the body must not run inside the call";

    scheduler->drain();
    EXPECT_EQ(model->steps, (std::vector<std::string>{"start"}));

    // 299ms stops one millisecond short of the first pause, and the next 1ms reaches its due time.
    scheduler->advance(299ms);
    EXPECT_EQ(model->steps.size(), 1u);
    scheduler->advance(1ms);
    EXPECT_EQ(model->steps.back(), "after 300");

    // The second pause begins at 300ms, so it falls due at 800ms, as now() confirms.
    scheduler->advance(500ms);
    EXPECT_EQ(model->steps.back(), "after 800");
    EXPECT_EQ(scheduler->now(), 800ms);
    EXPECT_TRUE(scheduler->idle());
}

TEST(UiTaskTest, TaskKeepsItsModelAliveUntilTheBodyEnds)
{
    auto scheduler = std::make_shared<ManualMainExecutor>();
    auto model = std::make_shared<Model>();
    std::weak_ptr<Model> watch = model;

    // The test's only strong reference moves into the task, so from here only the coroutine frame
    // keeps the model alive.
    pacedLoad(on(scheduler), std::move(model));
    scheduler->advance(400ms);
    EXPECT_FALSE(watch.expired()) << "the screen is gone, but the running task still holds its model";

    // Finishing the second pause ends the body, and destroying the frame releases the model's last
    // owner.
    scheduler->runAll();
    EXPECT_TRUE(watch.expired());
}

TEST(UiTaskTest, WorkDroppedByTheSchedulerReleasesWhatTheTaskHolds)
{
    auto scheduler = std::make_shared<DroppingScheduler>();
    auto model = std::make_shared<Model>();
    std::weak_ptr<Model> watch = model;

    pacedLoad(on(scheduler), std::move(model));
    // The single drop is the posting of the body's first step; with it gone, the frame and the
    // model it held are destroyed although no step ran.
    EXPECT_EQ(scheduler->dropped, 1);
    EXPECT_TRUE(watch.expired());
}

UiTask twoTasksInterleave(UiTaskContext, std::shared_ptr<std::vector<int>> log, int id,
                          std::chrono::milliseconds gap)
{
    for (int i = 0; i < 2; ++i) {
        log->push_back(id * 10 + i);
        co_await screens::pause(gap);
    }
}

// At virtual time 0 both first steps run in call order and log 10 and 20. Task 2's pause falls due
// at 100, so it logs 21. Task 1 logs 11 at 200. Each last pause then ends its task without logging
// anything.
TEST(UiTaskTest, TasksInterleaveByDueTimeThenByOrder)
{
    auto scheduler = std::make_shared<ManualMainExecutor>();
    auto log = std::make_shared<std::vector<int>>();
    twoTasksInterleave(on(scheduler), log, 1, 200ms);
    twoTasksInterleave(on(scheduler), log, 2, 100ms);
    scheduler->runAll();
    EXPECT_EQ(*log, (std::vector<int>{10, 20, 21, 11}));
}

UiTask awaitAnswer(UiTaskContext, std::function<void(std::function<void(bool)>)> start,
                   std::shared_ptr<std::vector<std::string>> log)
{
    log->push_back("asking");
    // completion passes start a callback, and the task resumes with the value given to that
    // callback.
    const bool answer = co_await screens::completion<bool>(std::move(start));
    log->push_back(answer ? "yes" : "no");
}

TEST(UiTaskTest, CompletionResumesOnALaterTurnEvenWhenAnsweredAtOnce)
{
    auto scheduler = std::make_shared<ManualMainExecutor>();
    auto log = std::make_shared<std::vector<std::string>>();
    // The start function answers at once, inside the co_await, yet the body only goes on when
    // drain runs the posted resume.
    awaitAnswer(on(scheduler), [](std::function<void(bool)> done) { done(true); }, log);

    scheduler->drain();
    EXPECT_EQ(*log, (std::vector<std::string>{"asking", "yes"}));

    // Keeps the callback so the test can answer later, outside any scheduler turn.
    std::function<void(bool)> pending;
    awaitAnswer(on(scheduler), [&pending](std::function<void(bool)> done) { pending = std::move(done); }, log);
    scheduler->runAll();
    EXPECT_EQ(log->back(), "asking");
    pending(false);
    // Calling pending only posts the resume; the body stays suspended until the next drain.
    EXPECT_EQ(log->back(), "asking") << "the answer is taken on the scheduler's turn";
    scheduler->drain();
    EXPECT_EQ(log->back(), "no");
}

// The three ways a task suspends: its first step, a pause, an awaited completion.
UiTask pacedAnswer(UiTaskContext, std::shared_ptr<Model> model, std::function<void(std::function<void(bool)>)> ask)
{
    model->steps.push_back("start");
    co_await screens::pause(300ms);
    model->steps.push_back("paused");
    co_await screens::completion<bool>(std::move(ask));
    model->steps.push_back("answered");
}

TEST(UiTaskTest, ATaskWhoseLoadWentStaleEndsAtItsNextSuspension)
{
    // restartAfterSteps gives how many steps have run when a newer load begins, and steps gives
    // the steps expected to have run in the end.
    struct Case {
        const char* name;
        int restartAfterSteps; // -1: the load stays current
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {"current to the end", -1, {"start", "paused", "answered"}},
        {"stale before the first step", 0, {}},
        {"stale during a pause", 1, {"start"}},
        {"stale while awaiting a completion", 2, {"start", "paused"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto scheduler = std::make_shared<ManualMainExecutor>();
        LoadGenerations loads;
        auto model = std::make_shared<Model>();
        std::function<void(bool)> answer;
        // Beginning a new load makes stale the token passed to the task; only the case whose count
        // matches does so.
        auto restartAt = [&](int steps) {
            if (c.restartAfterSteps == steps)
                loads.begin();
        };

        pacedAnswer(on(scheduler, loads.begin()), model,
                    [&answer](std::function<void(bool)> done) { answer = std::move(done); });
        // Stale before any turn: the first step never runs.
        restartAt(0);
        scheduler->drain();
        // "start" has run and the 300ms pause is pending; a restart here ends the task when the
        // pause falls due.
        restartAt(1);
        scheduler->advance(300ms);
        restartAt(2);
        // answer is set only if the body reached the completion; a stale task that gets its answer
        // still ends without "answered".
        if (answer)
            answer(true);
        scheduler->runAll();

        EXPECT_EQ(model->steps, c.steps);
        // A use_count of 1 shows the frame was destroyed in every case, however the task ended.
        EXPECT_EQ(model.use_count(), 1) << "the ended task let go of its model";
    }
}

// Collects what a failing task reports in two places: the lines its log writes and the messages it
// passes to onFailure. The context captures this, so the record must outlive any task run with it.
struct FailureRecord {
    std::shared_ptr<platform::CapturingLogSink> log = std::make_shared<platform::CapturingLogSink>();
    std::vector<std::string> routed;

    UiTaskContext context(std::shared_ptr<UiScheduler> scheduler, std::string name, LoadToken load = {})
    {
        return {.scheduler = std::move(scheduler),
                .name = std::move(name),
                .log = log,
                .load = std::move(load),
                .onFailure = [this](std::exception_ptr failure) {
                    // An exception_ptr can only be inspected by rethrowing it. A std::exception
                    // keeps its message; anything else is recorded as "?".
                    try {
                        std::rethrow_exception(failure);
                    } catch (const std::exception& error) {
                        routed.push_back(error.what());
                    } catch (...) {
                        routed.push_back("?");
                    }
                }};
    }
};

UiTask throwsAfterAPause(UiTaskContext, std::shared_ptr<int> held, std::function<void()> fail)
{
    ++*held;
    co_await screens::pause(10ms);
    fail();
}

TEST(UiTaskTest, AnEscapingExceptionIsLoggedAndRoutedToTheFailurePath)
{
    struct Case {
        const char* name;
        std::function<void()> fail;
        std::vector<std::string> lines;
        std::vector<std::string> routed;
    };
    // The log line takes the form "⚠️ [UI] <name>: <what()>", with "unknown error" for a
    // non-exception. A body that does not throw writes nothing and routes nothing.
    const Case cases[] = {
        {"an error", [] { throw std::runtime_error("the disk went away"); },
         {"⚠️ [UI] loadStatistics: the disk went away"}, {"the disk went away"}},
        {"something that is no error", [] { throw 42; }, {"⚠️ [UI] loadStatistics: unknown error"}, {"?"}},
        {"nothing", [] {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto scheduler = std::make_shared<ManualMainExecutor>();
        FailureRecord record;
        auto held = std::make_shared<int>(0);
        throwsAfterAPause(record.context(scheduler, "loadStatistics"), held, c.fail);
        // The exception stays inside the task; runAll itself never sees it.
        EXPECT_NO_THROW(scheduler->runAll());
        EXPECT_EQ(*held, 1);
        // After a failure too, the frame is destroyed and lets go of what it held.
        EXPECT_EQ(held.use_count(), 1) << "the frame is gone";
        EXPECT_EQ(record.log->lines(), c.lines);
        EXPECT_EQ(record.routed, c.routed);
    }
}

TEST(UiTaskTest, AFailureOfAStaleLoadIsLoggedButNotRouted)
{
    auto scheduler = std::make_shared<ManualMainExecutor>();
    FailureRecord record;
    LoadGenerations loads;
    // The step that throws has just started a newer load itself, as a reload button would.
    throwsAfterAPause(record.context(scheduler, "loadChats", loads.begin()), std::make_shared<int>(0), [&loads] {
        loads.begin();
        throw std::runtime_error("late");
    });
    scheduler->runAll();
    EXPECT_EQ(record.log->lines(), (std::vector<std::string>{"⚠️ [UI] loadChats: late"}));
    EXPECT_TRUE(record.routed.empty());
}

TEST(UiTaskTest, AnOperationThatCannotStartFailsTheAwaitingTask)
{
    for (const bool keepsTheCallback : {false, true}) {
        SCOPED_TRACE(keepsTheCallback ? "the callback was kept" : "the callback was dropped");
        auto scheduler = std::make_shared<ManualMainExecutor>();
        FailureRecord record;
        auto log = std::make_shared<std::vector<std::string>>();
        std::function<void(bool)> kept;
        awaitAnswer(record.context(scheduler, "requestContactsAccess"),
                    [&](std::function<void(bool)> done) {
                        if (keepsTheCallback)
                            kept = std::move(done);
                        // The start function throws, with or without having kept its callback; the
                        // task fails at the co_await, before "yes" or "no".
                        throw std::runtime_error("no prompt");
                    },
                    log);
        scheduler->runAll();
        EXPECT_EQ(*log, (std::vector<std::string>{"asking"}));
        EXPECT_EQ(record.log->lines(), (std::vector<std::string>{"⚠️ [UI] requestContactsAccess: no prompt"}));
        EXPECT_EQ(record.routed, (std::vector<std::string>{"no prompt"}));
        EXPECT_EQ(log.use_count(), 1) << "the frame is gone";
        // A late answer to the failed request reaches nothing.
        if (kept)
            kept(true);
        scheduler->runAll();
        EXPECT_EQ(*log, (std::vector<std::string>{"asking"}));
    }
}

} // namespace
