#include "platform/qtcore/services/ZNNDUtilities.h"

#include "platform/core/ZNLog.h"
#include "platform/qtcore/services/ZNNDService.h"

namespace {

constexpr int kErrRequiredObjectMissing = 1026;

// Runs body with the shared service, 1026 without one.
template <typename Body>
int withService(Body body)
{
    ZNNDService *service = ZNNDService::sharedInstanceAddRef();
    if (!service)
        return ZN_LOG_FAILURE(kErrRequiredObjectMissing);
    const int result = body(*service);
    service->Release();
    return result;
}

} // namespace

int ZNNDUtilities::categoryIteratorCreate(const QByteArray &parentUUID, bool includeHidden, bool visibleOnly,
                                          ZNNDCategoryIterator *&out)
{
    out = nullptr;
    return withService([&](ZNNDService &service) {
        ZNNDCategoryIterator *all = nullptr;
        if (const int result = service.childCategoriesCopy(parentUUID, all))
            return result;
        QList<ZNNDPresetCategory *> kept;
        ZNNDPresetCategory *category = nullptr;
        while (all->next(category)) {
            if ((!includeHidden && category->isHidden()) || (visibleOnly && !category->isVisible()))
                continue;
            category->AddRef();
            kept.append(category);
        }
        all->Release();
        out = ZNNDCategoryIterator::adopt(kept);
        return 0;
    });
}

int ZNNDUtilities::presetIteratorCreate(const QByteArray &categoryUUID, bool includeHidden, ZNNDPresetIterator *&out)
{
    out = nullptr;
    return withService(
        [&](ZNNDService &service) { return service.presetsByCategoryCopy(categoryUUID, includeHidden, out); });
}

bool ZNNDUtilities::hasCategories(const QByteArray &parentUUID)
{
    ZNNDCategoryIterator *iterator = nullptr;
    if (categoryIteratorCreate(parentUUID, true, false, iterator) != 0 || !iterator)
        return false;
    const bool has = iterator->count() > 0;
    iterator->Release();
    return has;
}

bool ZNNDUtilities::hasPresets(const QByteArray &categoryUUID)
{
    ZNNDPresetIterator *iterator = nullptr;
    if (categoryUUID.isEmpty() || presetIteratorCreate(categoryUUID, true, iterator) != 0 || !iterator)
        return false;
    const bool has = iterator->count() > 0;
    iterator->Release();
    return has;
}
