#include "screens/RandomIndexSource.h"

#include <QRandomGenerator>

namespace screens {

std::size_t SystemRandomIndexSource::index(std::size_t count)
{
    return static_cast<std::size_t>(QRandomGenerator::system()->bounded(static_cast<quint64>(count)));
}

std::shared_ptr<RandomIndexSource> systemRandomIndexSource()
{
    static const auto source = std::make_shared<SystemRandomIndexSource>();
    return source;
}

} // namespace screens
