// Values whose key or value is worked out rather than stored as it is: the
// splitter sizes of the current panel layout, the side-panel flags of the
// active module, the folders derived from stored paths and the platform,
// and the text form of the quick-export compression.

#include "app/settings/ELSettings.h"

#include "app/modules/ELPluginMgr.h"
#include "app/shell/ELHostConfig.h"
#include "files/emitter/ELEmitter.h"
#include "platform/core/ZNProcess.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/qtcore/ZNQtPathUtils.h"
#include "platform/qtcore/services/ZNNDService.h"

#include <QtCore/QTemporaryDir>

namespace {

const char *const kFilmstripExpanded = "FilmstripExpanded";
const char *const kLeftSidePanelExpanded = "LeftSidePanelExpanded";
const char *const kRightSidePanelExpanded = "RightSidePanelExpanded";

constexpr int kCompressionZip = 204;
constexpr int kCompressionLZW = 205;

QString splitterKey(const char *suffix)
{
    return QStringLiteral("SplitterSizes%1").arg(QLatin1String(suffix));
}

} // namespace

// ---------------------------------------------------------------------------
// Splitters

QList<int> ELSettings::splitterSizes(const QString &key, const QStringList &defaults) const
{
    QList<int> sizes;
    const QStringList texts = value(key, defaults).toStringList();
    for (const QString &text : texts)
        sizes.append(text.toInt()); // text that is no number gives 0
    return sizes;
}

void ELSettings::storeSplitterSizes(const QString &key, const QList<int> &sizes)
{
    QStringList texts;
    for (int size : sizes)
        texts.append(QString::number(size));
    setValue(key, texts);
}

QString ELSettings::mainSplitterKey() const
{
    const bool left = leftSidePanelExpanded();
    const bool right = rightSidePanelExpanded();
    if (left && right)
        return splitterKey("-Both");
    if (left)
        return splitterKey("-Left");
    return splitterKey(right ? "-Right" : "-None");
}

QList<int> ELSettings::mainSplitterSizes() const
{
    return splitterSizes(mainSplitterKey(), {QStringLiteral("320"), QStringLiteral("392"), QStringLiteral("312")});
}

void ELSettings::setMainSplitterSizes(const QList<int> &sizes)
{
    if (sizes.size() != 3)
        return;
    setLeftSidePanelExpanded(sizes[0] != 0);
    setRightSidePanelExpanded(sizes[2] != 0);
    // The key of the layout the flags now describe.
    storeSplitterSizes(mainSplitterKey(), sizes);
}

bool ELSettings::filmstripExpanded() const
{
    return boolValue(kFilmstripExpanded, false);
}

void ELSettings::setFilmstripExpanded(bool expanded)
{
    setValue(kFilmstripExpanded, expanded);
}

QString ELSettings::filmstripSplitterKey() const
{
    return splitterKey(filmstripExpanded() ? "-Filmstrip-Open" : "-Filmstrip-Closed");
}

QList<int> ELSettings::filmstripSplitterSizes() const
{
    const QString filmstrip = filmstripExpanded() ? QStringLiteral("160") : QStringLiteral("0");
    return splitterSizes(filmstripSplitterKey(), {QStringLiteral("600"), filmstrip});
}

void ELSettings::setFilmstripSplitterSizes(const QList<int> &sizes)
{
    if (sizes.size() != 2)
        return;
    // A filmstrip dragged shut is closed; opening it is the toggle's job.
    if (sizes[1] == 0 && filmstripExpanded())
        setFilmstripExpanded(false);
    storeSplitterSizes(filmstripSplitterKey(), sizes);
}

// ---------------------------------------------------------------------------
// Side panels of the active module

QString ELSettings::currentModuleGroup() const
{
    const ELPluginMgr *manager = ELPluginMgr::sharedInstance();
    std::string id = manager->activePluginID();
    // The resize module's personalities lay out their panels differently,
    // so each of the two keeps its own flags.
    if (id == ZNNDService::kZNTYLPluginIDResize) {
        const std::string personality = manager->activePersonalityID();
        if (personality == ZNNDService::kZNTYLPluginIDResize || personality == ZNNDService::kZNTYLPluginIDRestore)
            id = personality;
    }
    return manager->displayNameForID(id);
}

bool ELSettings::leftSidePanelExpanded() const
{
    return value(currentModuleGroup() + QLatin1Char('/') + QLatin1String(kLeftSidePanelExpanded), true).toBool();
}

bool ELSettings::rightSidePanelExpanded() const
{
    return value(currentModuleGroup() + QLatin1Char('/') + QLatin1String(kRightSidePanelExpanded), true).toBool();
}

void ELSettings::setSidePanelExpanded(const char *key, bool expanded)
{
    setValue(currentModuleGroup() + QLatin1Char('/') + QLatin1String(key), expanded);
}

void ELSettings::setLeftSidePanelExpanded(bool expanded)
{
    setSidePanelExpanded(kLeftSidePanelExpanded, expanded);
    emit ELEmitter::sharedInstance()->leftSidePanelExpanded(expanded);
}

void ELSettings::setRightSidePanelExpanded(bool expanded)
{
    setSidePanelExpanded(kRightSidePanelExpanded, expanded);
    emit ELEmitter::sharedInstance()->rightSidePanelExpanded(expanded);
}

// ---------------------------------------------------------------------------
// Folders

ZNQtPath ELSettings::defaultBrowseCacheLocation() const
{
    ZNQtPath folder = ZNQtPathUtils::getUserAppDataPath();
    folder.setIsFolder(true);
    return folder.appended(QStringLiteral("ExactoBrowseCache"), true);
}

QString ELSettings::defaultMemoryCacheLocation() const
{
    CFURLRef url = ZNQtPathUtils::getUserAppDataPathForProduct(ELHostConfig::sharedInstance()->productName());
    if (!url)
        return QString();
    CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    const QString text = ZNCFStringToQString(path);
    if (path)
        CFRelease(path);
    CFRelease(url);
    return text;
}

ZNQtPath ELSettings::defaultPhotoLocation() const
{
    return ZNQtPathUtils::picturesPath();
}

ZNQtPath ELSettings::browseDefaultPhotoLocation() const
{
    const ZNQtPath &stored = mCached.browseDefaultPhotoLocation;
    if (!stored.isEmpty() && stored.exists())
        return stored;
    return ZNQtPathUtils::picturesPath();
}

ZNQtPath ELSettings::defaultOutputFolder()
{
    if (ZNProcessGetSandboxed()) {
        // A sandboxed process may write only where it was allowed to; one
        // private folder serves the whole run.
        if (!mTemporaryDir)
            mTemporaryDir = new QTemporaryDir;
        return ZNQtPath(mTemporaryDir->path(), true);
    }
    return browseDefaultPhotoLocation();
}

ZNQtPath ELSettings::lastOpenFolder() const
{
    const ZNQtPath &path = mCached.lastOpenPath;
    return path.isFolder() ? path : path.pathOnly();
}

// ---------------------------------------------------------------------------
// Quick-export compression

int ELSettings::compressionFromText(const QString &text)
{
    const QString name = text.trimmed().toLower();
    if (name == QLatin1String("lzw"))
        return kCompressionLZW;
    if (name == QLatin1String("zip"))
        return kCompressionZip;
    return 0;
}

QString ELSettings::compressionToText(int code)
{
    switch (code) {
    case kCompressionZip:
        return QStringLiteral("zip");
    case kCompressionLZW:
        return QStringLiteral("lzw");
    default:
        return QStringLiteral("none");
    }
}
