#pragma once

#include "platform/corefoundation/CFBase.h"
#include "platform/core/ZNProgressRef.h"

#include <QtCore/QList>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

class ELSettings;
class QUrl;
class QWidget;
class TYLSettings;
class ZNExploreKey;
class ZNQtPath;

// One image format the program reads: its extensions as the format spells
// them (no dot) and whether it can hold transparency.
struct ELImageFormatDesc
{
    QStringList extensions;
    bool transparency = false;
};

// What the open dialogs, drop handlers and folder scans derive from the
// readable formats, in format order and, within a format, in the order of
// its extensions (repeats kept).
struct ELImageFormatLists
{
    QStringList extensions;
    // "Images (" then every extension's pattern followed by a blank, then
    // ")"; not translated.
    QString dialogFilter;
    // The patterns of the formats with transparency, each followed by a
    // blank.
    QString transparentPatterns;
    // "*.<extension>" of every extension.
    QStringList patterns;

    // Whether the list holds the extension, ignoring case.
    bool supports(const QString &extension) const;
};

// How the desktop's file manager is reached. showItems asks it to show the
// items selected and answers whether one did; openFolder opens a folder
// with the desktop's default application.
struct ELFileManagerLauncher
{
    std::function<bool(const QList<QUrl> &items)> showItems;
    std::function<bool(const QUrl &folder)> openFolder;
};

// Application-wide utility operations.
namespace ELUtils {

// Reads the whole file into a new data object. 0 on success (the caller owns
// out), else the file's error code with out null; a short read is an error.
int readFileData(const QString &path, CFDataRef &out);

// A new INI settings store of the product (user scope; the product's
// preference folder and name as organisation and application), owned by the
// caller; null when the product registry has no such product.
TYLSettings *createProductSettings(CFStringRef productID);

// ---- Readable image formats. The lists are built once per process, on
// first use from any thread, from the formats the image library reads.
ELImageFormatLists imageFormatFilters(const QList<ELImageFormatDesc> &formats);
ELImageFormatLists imageFormatFilters();
const ELImageFormatLists &imageFormatLists();
// The name filter of every dialog that opens photos.
QString imageFileDialogFilter();
// The patterns of the formats that keep transparency.
QString transparentImageFilter();
QStringList imagePatterns();
// Whether a file suffix (no dot, any case) names an image format the
// program reads.
bool isSupportedImageExtension(const QString &extension);

// ---- The browse disk cache.
// The folder to use: the configured one when it exists; otherwise the
// default folder, created when missing. Without a parent the change is
// logged. With a parent the user is told once per process (while the
// "MemoryCacheShowPathNotExistWarning" setting is on) and may make the
// default the configured folder (Reset); closing the box otherwise, or a
// call after the warning was given, leaves out at the configured, missing
// folder for the caller to handle.
void diskCacheLocation(ZNQtPath &out, QWidget *parent);
ZNQtPath diskCacheLocation(QWidget *parent);
// The same on a given store, with the caller's warn-once flag (cleared
// when the warning is shown).
void diskCacheLocation(ELSettings &settings, bool &warningDue, ZNQtPath &out, QWidget *parent);

// ---- The desktop's file manager.
// Shows the first path selected in the file manager; when no file manager
// takes the request, opens the folder that holds it. Nothing for an empty
// list or an empty first path. No command line is built from the path.
void revealInFileManager(const QStringList &paths);
// Replaces how the file manager is reached (tests); a launcher with empty
// functions brings back the desktop's.
void setFileManagerLauncher(const ELFileManagerLauncher &launcher);

// The preview sizes of the browse module, for the screens and settings of
// this run: see computeBrowseFitSizes.
void browseFitSizes(QSize &previewSize, QSize &bigPreviewSize);

// The browse preview sizes from their inputs: the largest side of any
// screen in device pixels (0: no screen), the integer parts of the two
// preview factors, the "fitsize" advanced option (0 when not set) and the
// "CatalogFitSize" setting. Both sizes start at 830 x 854; a screen makes
// them squares of (side - 25) / factor for a positive factor; an option
// from 1 to 8 scales the big size by 1.0 - option / 10, without one the big
// size shrinks to 0.8 (catalog fit size 1) or 0.5 of itself when that is
// still wider than the preview. Every dimension is then rounded up to the
// next multiple of 8 above it (a multiple of 8 grows by 8).
void computeBrowseFitSizes(int largestScreenSide, int factor, int factorBig, int fitSizeOption, int catalogFitSize,
                           QSize &previewSize, QSize &bigPreviewSize);

// Whether a folder may be used for writing (caches, exports, catalog data):
// never an empty path or a folder inside either extras folder; otherwise the
// file system's answer, after the sandbox check in a sandboxed process. A
// file, or a path where nothing exists yet, gets the answer of its nearest
// existing folder; a root that does not exist is refused. No message, no log.
bool canWriteToPath(const QString &path);
bool canWriteToQtPath(const ZNQtPath &path);

// Whether the path lies in the user's extras folder (shared false) or in
// the product's shared extras folder (shared true).
bool isAssetPath(const ZNQtPath &path, bool shared);

// 0 and the per-user application-data folder of the layered editor, whose
// data the program shares (albums, the share folder, plug-in start-up);
// -1 with out untouched when there is no such folder. The URL stays owned
// by this function: the caller must not release it.
int productAppDataFolder(CFURLRef &out);

// The cloud-sync service's maker of the reduced copy of a photo that is
// uploaded: key, option, progress, out data (one reference for the caller).
int createCloudProxy(const ZNExploreKey &key, int option, ZNProgressRef progress, CFDataRef *out);

} // namespace ELUtils
