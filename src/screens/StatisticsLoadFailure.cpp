#include "screens/StatisticsLoadFailure.h"

#include "data/iMessageDatabaseError.h"

namespace screens {

namespace {

// The case's position in the error type, as the platform numbers the cases of an error
// without text of its own; the query's message is not part of it.
int errorCode(data::iMessageDatabaseError::Kind kind)
{
    using Kind = data::iMessageDatabaseError::Kind;
    switch (kind) {
    case Kind::queryFailed:
        return 0;
    case Kind::connectionFailed:
        return 1;
    case Kind::databaseNotFound:
        return 2;
    case Kind::permissionDenied:
        return 3;
    }
    return 0;
}

std::string describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const data::iMessageDatabaseError& databaseError) {
        return "The operation couldn\u2019t be completed. (Murmurex.iMessageDatabaseError error " +
               std::to_string(errorCode(databaseError.kind())) + ".)";
    } catch (const std::exception& other) {
        return other.what();
    } catch (...) {
        return "unknown error";
    }
}

} // namespace

std::string statisticsLoadErrorMessage(std::exception_ptr error)
{
    return "Failed to load statistics: " + describe(error);
}

} // namespace screens
