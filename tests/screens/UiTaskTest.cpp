#include "screens/ManualScheduler.h"
#include "screens/UiTask.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using screens::ManualScheduler;
using screens::UiScheduler;
using screens::UiTask;

namespace {

struct Model {
    std::vector<std::string> steps;
};

UiTask pacedLoad(std::shared_ptr<UiScheduler>, std::shared_ptr<Model> model)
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
    void schedule(std::chrono::milliseconds, std::function<void()> work) override { ++dropped; (void)work; }
    int dropped = 0;
};

TEST(UiTaskTest, BodyStartsOnTheNextTurnAndPausesInVirtualTime)
{
    auto scheduler = std::make_shared<ManualScheduler>();
    auto model = std::make_shared<Model>();

    pacedLoad(scheduler, model);
    EXPECT_TRUE(model->steps.empty()) << "the body must not run inside the call";

    scheduler->runDue();
    EXPECT_EQ(model->steps, (std::vector<std::string>{"start"}));

    scheduler->advance(299ms);
    EXPECT_EQ(model->steps.size(), 1u);
    scheduler->advance(1ms);
    EXPECT_EQ(model->steps.back(), "after 300");

    scheduler->advance(500ms);
    EXPECT_EQ(model->steps.back(), "after 800");
    EXPECT_EQ(scheduler->now(), 800ms);
    EXPECT_TRUE(scheduler->idle());
}

TEST(UiTaskTest, TaskKeepsItsModelAliveUntilTheBodyEnds)
{
    auto scheduler = std::make_shared<ManualScheduler>();
    auto model = std::make_shared<Model>();
    std::weak_ptr<Model> watch = model;

    pacedLoad(scheduler, std::move(model));
    scheduler->advance(400ms);
    EXPECT_FALSE(watch.expired()) << "the screen is gone, but the running task still holds its model";

    scheduler->runAll();
    EXPECT_TRUE(watch.expired());
}

TEST(UiTaskTest, WorkDroppedByTheSchedulerReleasesWhatTheTaskHolds)
{
    auto scheduler = std::make_shared<DroppingScheduler>();
    auto model = std::make_shared<Model>();
    std::weak_ptr<Model> watch = model;

    pacedLoad(scheduler, std::move(model));
    EXPECT_EQ(scheduler->dropped, 1);
    EXPECT_TRUE(watch.expired());
}

UiTask twoTasksInterleave(std::shared_ptr<UiScheduler>, std::shared_ptr<std::vector<int>> log, int id,
                          std::chrono::milliseconds gap)
{
    for (int i = 0; i < 2; ++i) {
        log->push_back(id * 10 + i);
        co_await screens::pause(gap);
    }
}

TEST(UiTaskTest, TasksInterleaveByDueTimeThenByOrder)
{
    auto scheduler = std::make_shared<ManualScheduler>();
    auto log = std::make_shared<std::vector<int>>();
    twoTasksInterleave(scheduler, log, 1, 200ms);
    twoTasksInterleave(scheduler, log, 2, 100ms);
    scheduler->runAll();
    EXPECT_EQ(*log, (std::vector<int>{10, 20, 21, 11}));
}

UiTask awaitAnswer(std::shared_ptr<UiScheduler>, std::function<void(std::function<void(bool)>)> start,
                   std::shared_ptr<std::vector<std::string>> log)
{
    log->push_back("asking");
    const bool answer = co_await screens::completion<bool>(std::move(start));
    log->push_back(answer ? "yes" : "no");
}

TEST(UiTaskTest, CompletionResumesOnALaterTurnEvenWhenAnsweredAtOnce)
{
    auto scheduler = std::make_shared<ManualScheduler>();
    auto log = std::make_shared<std::vector<std::string>>();
    awaitAnswer(scheduler, [](std::function<void(bool)> done) { done(true); }, log);

    scheduler->runDue();
    EXPECT_EQ(*log, (std::vector<std::string>{"asking", "yes"}));

    std::function<void(bool)> pending;
    awaitAnswer(scheduler, [&pending](std::function<void(bool)> done) { pending = std::move(done); }, log);
    scheduler->runAll();
    EXPECT_EQ(log->back(), "asking");
    pending(false);
    EXPECT_EQ(log->back(), "asking") << "the answer is taken on the scheduler's turn";
    scheduler->runDue();
    EXPECT_EQ(log->back(), "no");
}

UiTask throwing(std::shared_ptr<UiScheduler>, std::shared_ptr<int> counter)
{
    ++*counter;
    co_await screens::pause(10ms);
    throw std::runtime_error("load failed");
}

TEST(UiTaskTest, ABodyThatThrowsJustEnds)
{
    auto scheduler = std::make_shared<ManualScheduler>();
    auto counter = std::make_shared<int>(0);
    throwing(scheduler, counter);
    EXPECT_NO_THROW(scheduler->runAll());
    EXPECT_EQ(*counter, 1);
    EXPECT_EQ(counter.use_count(), 1) << "the frame is gone";
}

} // namespace
