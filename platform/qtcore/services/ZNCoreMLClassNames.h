#pragma once

// The display names of the keywording model's classes, in one language,
// read from a JSON file. Two forms are read:
//   {"<class id>": "<name>", ...}            (a value may also be {"name": "..."})
//   [{"id": "<class id>", "name": "<name>"}, ...]   (the id may be a number)
// Lookups are thread-safe; a successful initialize replaces all names.

#include "platform/qtcore/ZNQtPath.h"

#include <QtCore/QHash>
#include <QtCore/QReadWriteLock>
#include <QtCore/QString>

class ZNCoreMLClassNames {
public:
    static ZNCoreMLClassNames *sharedInstance();

    ZNCoreMLClassNames() = default;

    // 0; 1059 when the file does not exist; 1002 when it cannot be read or
    // is not one of the two forms. On failure the names loaded before stay.
    int initialize(const QString &path);
    int initialize(const ZNQtPath &path) { return initialize(path.path()); }

    // The name of a class id; empty when unknown.
    QString lookup(const QString &classID) const;
    int count() const;
    QString path() const;

private:
    mutable QReadWriteLock mLock;
    QHash<QString, QString> mNames;
    QString mPath;
};
