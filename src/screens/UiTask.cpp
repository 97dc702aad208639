#include "screens/UiTask.h"

namespace screens::detail {

namespace {

std::string describe(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown error";
    }
}

} // namespace

void reportEscapedFailure(const UiTaskContext& context, std::exception_ptr failure) noexcept
{
    try {
        context.log->writeLine("⚠️ [UI] " + context.name + ": " + describe(failure));
        if (context.onFailure && !context.load.isStale())
            context.onFailure(failure);
    } catch (...) {
        // A failure path that fails has nowhere left to report to.
    }
}

} // namespace screens::detail
