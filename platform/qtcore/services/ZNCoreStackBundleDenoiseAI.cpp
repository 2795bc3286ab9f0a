#include "platform/qtcore/services/ZNCoreStackBundleDenoiseAI.h"

#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/stack/ZNCoreStackItem.h"
#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"

#include <QtCore/QDir>
#include <QtCore/QMutex>
#include <QtCore/QStandardPaths>

#include <algorithm>
#include <atomic>

namespace {
std::atomic<int> gDefaultStyle{2};
QMutex gFolderMutex;
QString gModelsFolder;
} // namespace

int ZNCoreStackBundleDenoiseAI::getDefaultStyle()
{
    return gDefaultStyle.load();
}

void ZNCoreStackBundleDenoiseAI::setDefaultStyle(int style)
{
    gDefaultStyle.store(std::clamp(style, 0, 2));
}

void ZNCoreStackBundleDenoiseAI::setModelsFolder(const QString &folder)
{
    QMutexLocker lock(&gFolderMutex);
    gModelsFolder = folder;
}

QString ZNCoreStackBundleDenoiseAI::modelsFolder()
{
    QMutexLocker lock(&gFolderMutex);
    if (!gModelsFolder.isEmpty())
        return gModelsFolder;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("Models"));
}

ZNCoreStackBundleDenoiseAI::ZNCoreStackBundleDenoiseAI()
    : ZNCoreStackBundle(QString::fromLatin1(PCModel::kBundleDenoiseAI))
{
    ZNCoreStackItem *item = nullptr;
    if (ZNCoreStackItem::create(QString::fromLatin1(PCModel::kItemDenoiseAI), &item) == 0) {
        item->setParamInt(ZNCoreStack::key(kStyle), getDefaultStyle());
        addStackItem(item);
        item->Release();
    }
}

ZNCoreStackItem *ZNCoreStackBundleDenoiseAI::denoiseItem() const
{
    return stackItemWithClassID(QString::fromLatin1(PCModel::kItemDenoiseAI));
}

int ZNCoreStackBundleDenoiseAI::denoiseID() const
{
    ZNCoreStackItem *item = denoiseItem();
    return item ? item->paramInt(ZNCoreStack::key(kDenoiseModelID)) : 0;
}

int ZNCoreStackBundleDenoiseAI::deblurID() const
{
    ZNCoreStackItem *item = denoiseItem();
    return item ? item->paramInt(ZNCoreStack::key(kDeblurModelID)) : 0;
}

bool ZNCoreStackBundleDenoiseAI::isAdjustable() const
{
    return enabled() && (denoiseID() != 0 || deblurID() != 0);
}

QString ZNCoreStackBundleDenoiseAI::resourcePath() const
{
    // The ids are clamped non-negative integers, so the folder name cannot
    // leave the models folder.
    if (const int id = denoiseID())
        return QDir(modelsFolder()).filePath(QStringLiteral("denoise-%1").arg(id));
    if (const int id = deblurID())
        return QDir(modelsFolder()).filePath(QStringLiteral("deblur-%1").arg(id));
    return QString();
}

int ZNCoreStackBundleDenoiseAI::reset()
{
    const int result = ZNCoreStackBundle::reset();
    if (ZNCoreStackItem *item = denoiseItem())
        item->setParamInt(ZNCoreStack::key(kStyle), getDefaultStyle());
    return result;
}
