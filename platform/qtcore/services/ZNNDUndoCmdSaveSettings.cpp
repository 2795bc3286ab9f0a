#include "platform/qtcore/services/ZNNDUndoCmdSaveSettings.h"

#include "platform/qtcore/services/ZNNDPresetFile.h"
#include "platform/qtcore/services/ZNNDService.h"

ZNNDUndoCmdSaveSettings::ZNNDUndoCmdSaveSettings(ZNNDPresetWrapper *preset, const QString &sender,
                                                 ZNNDService *service, QUndoCommand *parent)
    : QUndoCommand(parent)
    , mPreset(preset ? ZNCoreRef<ZNNDPresetWrapper>::adopt(preset->deepCopy()) : ZNCoreRef<ZNNDPresetWrapper>())
    , mSender(sender)
    , mService(service ? service : ZNNDService::sharedInstanceAddRef())
{
    if (service)
        service->AddRef();
}

ZNNDUndoCmdSaveSettings::~ZNNDUndoCmdSaveSettings()
{
    if (mService)
        mService->Release();
}

void ZNNDUndoCmdSaveSettings::redo()
{
    if (!mPreset || !mService) {
        mResult = 1005;
        return;
    }
    mResult = mService->savePreset(mPreset.get(), ZNNDService::kSaveReplace, mSender);
}

void ZNNDUndoCmdSaveSettings::undo()
{
    if (!mPreset || !mService || mPreset->uuid().isEmpty()) {
        mResult = 1005;
        return;
    }
    mResult = mService->deletePreset(mPreset->uuid(), 0, mSender);
}

ZNNDUndoCmdExportPreset::ZNNDUndoCmdExportPreset(ZNNDPresetWrapper *preset, const QString &path,
                                                 QUndoCommand *parent)
    : QUndoCommand(parent)
    , mPreset(preset ? ZNCoreRef<ZNNDPresetWrapper>::adopt(preset->deepCopy()) : ZNCoreRef<ZNNDPresetWrapper>())
    , mPath(path)
{
}

void ZNNDUndoCmdExportPreset::redo()
{
    mResult = mPreset ? ZNNDPresetFile::write(ZNQtPath(mPath), {mPreset.get()}, {}) : 1005;
}
