#pragma once

#include "platform/MainExecutor.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace app {

// The main executor on the Qt event loop of the thread that creates it (the GUI
// thread). Tasks posted after the loop's context object is gone are dropped unrun.
class QtMainExecutor final : public platform::MainExecutor {
public:
    QtMainExecutor();
    ~QtMainExecutor() override;

    void post(Task task) override;
    void postAfter(std::chrono::milliseconds delay, Task task) override;
    bool isMainThread() const override;

private:
    std::unique_ptr<QObject> context_;
};

} // namespace app
