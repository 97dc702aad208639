#include "beacon/ApplicationScreenViewPublisher.h"

#include "beacon/NoDestructor.h"

namespace beacon {

std::shared_ptr<ApplicationScreenViewPublisher> ApplicationScreenViewPublisher::shared()
{
    static NoDestructor<std::shared_ptr<ApplicationScreenViewPublisher>> publisher(
        std::make_shared<ApplicationScreenViewPublisher>());
    return *publisher;
}

} // namespace beacon
