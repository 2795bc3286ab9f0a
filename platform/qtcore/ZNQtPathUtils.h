#pragma once

// The program's standard folders and small file operations, on top of
// QStandardPaths.
//
// Folders:
//  - per-user application data of a product: the generic data location
//    plus "Corvel/<the product's preference name>" (created when asked);
//  - the product's read-only system data: the factory content location
//    when one was set, else "<program folder>/../share/hushdesk";
//  - the maker's per-user data folder: the generic data location plus
//    "Corvel".
// Functions taking a CFStringRef product name return null for a null or
// unknown product; CFURLRef results are created for the caller.
//
// Results of the file operations: 0, 1026 for an empty path, 1059 when the
// source is missing, 1002 when the operation fails.
//
// Thread-safe; the factory content location is guarded by a lock.

#include "platform/corefoundation/CFBase.h"
#include "platform/qtcore/ZNQtPath.h"

class QByteArray;
class QString;

class ZNQtPathUtils
{
public:
    static void setFactoryContentLocation(const ZNQtPath &location);
    static ZNQtPath factoryContentLocation();

    static CFURLRef getUserAppDataPathForProduct(CFStringRef productName);
    // With subFolder (may be empty) appended; create makes the folders.
    static ZNQtPath getUserAppDataPathForProduct(const QString &productName, const QString &subFolder = QString(),
                                                 bool create = true);
    static CFURLRef getSystemDataPathForProduct(CFStringRef productName);
    static ZNQtPath getSystemDataPathForProduct(const QString &productName);
    // The maker's per-user data folder, created.
    static ZNQtPath getUserAppDataPath();

    static ZNQtPath getUserDocumentsPath();
    static ZNQtPath getTempPath();
    static ZNQtPath picturesPath();
    static ZNQtPath desktopPath();
    static ZNQtPath homePath();
    static bool isDesktopPath(const QString &path);
    static bool isPicturesPath(const QString &path);
    // The name the desktop shows for the desktop or pictures folder, else
    // the path in native form.
    static QString getSystemPathDisplayString(const QString &path);

    static bool pathExists(const ZNQtPath &path);
    static bool pathExists(const QString &path);
    static bool isFolder(const QString &path);
    // Creates the folder with all missing parents; an existing folder is fine.
    static int createFolder(const ZNQtPath &folder);
    static int createDirectory(const ZNQtPath &folder) { return createFolder(folder); }
    // Deletes a file, or a folder with its contents.
    static int deleteItem(const ZNQtPath &path);
    // An existing destination is replaced.
    static int copyFile(const ZNQtPath &source, const ZNQtPath &destination);
    static int moveFile(const ZNQtPath &source, const ZNQtPath &destination);
    static int writeFileContents(const QByteArray &contents, const ZNQtPath &path);
    static int readFileContentsCopy(const ZNQtPath &path, QByteArray &out);
    static int dirPathWriteable(const ZNQtPath &folder, bool &writeable);
    static bool dirPathWriteable(const ZNQtPath &folder);

    // folder + name when nothing is there yet, else "<base> (n).<suffix>"
    // (or "<name> (n)" for folders and names without suffix) with the
    // smallest n from 1 that is free. isFile marks the result as a file.
    static ZNQtPath createPathWithUniqueName(const ZNQtPath &folder, const QString &name, bool isFile = true);
};
