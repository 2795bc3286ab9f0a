#pragma once

// A photo's edit stack loaded from its stored settings archive, used to
// keep the references of the stack's cached intermediate results in the
// photo-settings cache up to date.

#include <QtCore/QByteArray>
#include <QtCore/QList>

class ZNPhotoSettingsCacheMgr;

class ZNCoreStackDocCtrlr {
public:
    ZNCoreStackDocCtrlr() = default;

    // Loads the stack from the archive's parts. 0, or 1026 when there are
    // none.
    int loadFromArchive(const QList<QByteArray> &archiveParts);
    bool isLoaded() const { return mLoaded; }

    // Registers the stack's cache references with the manager, or takes
    // them away. 0, or 1006 when nothing is loaded and 1026 for a null
    // manager.
    int resolveCacheRefs(ZNPhotoSettingsCacheMgr *manager);
    int removeCacheRefs(ZNPhotoSettingsCacheMgr *manager);

private:
    QList<QByteArray> mArchive;
    bool mLoaded = false;
};
