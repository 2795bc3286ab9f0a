#include "export/manager/ELExportJobData.h"

#include "export/params/ELExportParams2.h"
#include "export/params/ELExportPhoto.h"

bool ELExportJobData::hasAsyncPreset() const
{
    for (const std::shared_ptr<ELExportParams2> &preset : presets) {
        if (preset && preset->async)
            return true;
    }
    return false;
}

std::shared_ptr<ELExportParams2> ELExportJobData::presetAt(int index) const
{
    return index >= 0 && index < presets.size() ? presets.at(index) : nullptr;
}

int ELExportJobData::photoCount() const
{
    return photoList ? photoList->count() : 0;
}

void ELExportJobData::addPresets(const QList<std::shared_ptr<ELExportParams2>> &source)
{
    for (const std::shared_ptr<ELExportParams2> &preset : source) {
        if (preset)
            presets.append(preset->clone(false));
    }
}
