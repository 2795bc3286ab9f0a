#include "platform/widgets/VemoBrowserItemEditHandler.h"

VemoBrowserItemEditHandler::~VemoBrowserItemEditHandler() = default;

int VemoBrowserItemEditHandler::flip(const std::vector<ZNExploreKey> &, bool)
{
    return kNotSupported;
}

int VemoBrowserItemEditHandler::setCaption(const std::vector<ZNExploreKey> &, const QString &)
{
    return kNotSupported;
}

int VemoBrowserItemEditHandler::setTitle(const std::vector<ZNExploreKey> &, const QString &)
{
    return kNotSupported;
}

int VemoBrowserItemEditHandler::addKeywords(const std::vector<ZNExploreKey> &, const QStringList &)
{
    return kNotSupported;
}

int VemoBrowserItemEditHandler::removeKeywords(const std::vector<ZNExploreKey> &, const QStringList &)
{
    return kNotSupported;
}
