// Writability and extras-folder tests of ELUtils, and the shared data folder.

#include "app/shell/ELUtils.h"

#include "platform/core/ZNProcess.h"
#include "platform/core/ZNProduct.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/ZNQtPathUtils.h"
#include "platform/tyl/ZNBookmark.h"
#include "presets/assets/ELAssetMgr.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>

namespace {

// The extras roots, asked of the asset manager once each. File operations
// and catalog jobs ask from worker threads, hence the lock; a root the
// asset manager cannot name yet is asked again next time.
QMutex gExtrasMutex;
ZNQtPath gExtrasRoots[2];

ZNQtPath extrasRoot(bool shared)
{
    QMutexLocker lock(&gExtrasMutex);
    ZNQtPath &root = gExtrasRoots[shared ? 1 : 0];
    if (root.isEmpty())
        root = ELAssetMgr::sharedInstance()->extrasFolder(shared);
    return root;
}

} // namespace

bool ELUtils::isAssetPath(const ZNQtPath &path, bool shared)
{
    const ZNQtPath root = extrasRoot(shared);
    return !root.isEmpty() && path.startsWith(root);
}

bool ELUtils::canWriteToPath(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (info.isDir()) {
        const ZNQtPath folder(path, true);
        if (isAssetPath(folder, false) || isAssetPath(folder, true))
            return false;
        if (ZNProcessGetSandboxed() && !ZNBookmark::hasSandboxAccess(path, true))
            return false;
        return ZNQtPathUtils::dirPathWriteable(folder);
    }
    // A file, or nothing yet: the nearest existing folder decides.
    const QString parent = QDir::cleanPath(info.absolutePath());
    if (parent != QDir::cleanPath(info.absoluteFilePath()))
        return canWriteToPath(parent);
    return info.exists();
}

bool ELUtils::canWriteToQtPath(const ZNQtPath &path)
{
    return canWriteToPath(path.path());
}

int ELUtils::productAppDataFolder(CFURLRef &out)
{
    static QMutex mutex;
    static CFURLRef folder = nullptr;
    QMutexLocker lock(&mutex);
    if (!folder) {
        ZNProductRef product = ZNProductGetProduct(kZNProductExactoLayers, nullptr);
        if (product)
            folder = ZNQtPathUtils::getUserAppDataPathForProduct(ZNProductGetName(product));
    }
    if (!folder)
        return -1;
    out = folder;
    return 0;
}
