#include "data/HandleFormatting.h"
#include "data/iMessageRecords.h"

namespace data {

std::string iMessageHandle::displayName() const
{
    const std::optional<std::string>& raw = phoneNumber ? phoneNumber : uncanonicalized_id;
    if (!raw)
        return "Unknown";
    return formatHandle(*raw);
}

iMessageHandle iMessageHandle::me()
{
    return iMessageHandle{.id = -1, .phoneNumber = "Me", .uncanonicalized_id = "Me"};
}

} // namespace data
