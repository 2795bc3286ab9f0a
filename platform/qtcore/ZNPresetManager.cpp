#include "platform/qtcore/ZNPresetManager.h"

namespace {
ZNPresetManager::SortCallback &callbackSlot()
{
    static ZNPresetManager::SortCallback callback;
    return callback;
}
} // namespace

void ZNPresetManager::setPresetSortCallback(SortCallback callback)
{
    callbackSlot() = std::move(callback);
}

QStringList ZNPresetManager::sortPresetNames(const QStringList &names)
{
    return callbackSlot() ? callbackSlot()(names) : names;
}
