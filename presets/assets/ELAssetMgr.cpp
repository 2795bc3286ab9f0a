#include "presets/assets/ELAssetMgr.h"

#include "platform/core/CBaseCore.h"
#include "platform/qtcore/ZNQtPathUtils.h"
#include "platform/qtcore/services/ZNComponentMgr.h"

#include <QtCore/QMutexLocker>

// The asset catalog and the queue's delivery thread come with the extras
// manager; listeners are kept but receive no change yet.

namespace {
const QString kExtrasFolderName = QStringLiteral("Extras");
}

ELAssetMgr *ELAssetMgr::sharedInstance()
{
    static ELAssetMgr *manager = new ELAssetMgr;
    return manager;
}

void ELAssetMgr::setProductName(const QString &productName)
{
    QMutexLocker lock(&mMutex);
    mProductName = productName;
}

QString ELAssetMgr::productName() const
{
    QMutexLocker lock(&mMutex);
    return mProductName;
}

ZNQtPath ELAssetMgr::extrasFolder(bool shared) const
{
    if (shared) {
        const QString product = productName();
        if (product.isEmpty())
            return ZNQtPath();
        const ZNQtPath data = ZNQtPathUtils::getSystemDataPathForProduct(product);
        return data.isEmpty() ? ZNQtPath() : data.appended(kExtrasFolderName, true);
    }
    QString alternate;
    if (ZNComponentMgr::instance()->usingAlternateExtrasLocation(&alternate) && !alternate.isEmpty())
        return ZNQtPath(alternate, true);
    return ZNQtPathUtils::getUserAppDataPath().appended(kExtrasFolderName, true);
}

void ELAssetMgr::registerListener(CBaseCore *listener, int delayMs)
{
    if (!listener)
        return;
    listener->AddRef();
    QMutexLocker lock(&mMutex);
    mListeners.append(qMakePair(listener, delayMs));
}

QList<QPair<CBaseCore *, int>> ELAssetMgr::listeners() const
{
    QMutexLocker lock(&mMutex);
    return mListeners;
}
