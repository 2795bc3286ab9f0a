#pragma once

// The keywording model's class hierarchy: a JSON file of our own,
//   {"classes": [{"id": "<class id>", "parent": "<class id or empty>"}, ...]}

#include "platform/qtcore/ZNQtPath.h"

#include <QtCore/QHash>
#include <QtCore/QString>

class ZNCoreMLClassModel {
public:
    static ZNCoreMLClassModel *sharedInstance();

    // 0; 1059 when the file does not exist; 1002 when it is not the form
    // above. A failure keeps the hierarchy loaded before.
    int initialize(const QString &path);
    int initialize(const ZNQtPath &path) { return initialize(path.path()); }
    bool isInitialized() const { return !mPath.isEmpty(); }
    QString path() const { return mPath; }

    int classCount() const { return int(mParents.size()); }
    // The parent of a class; empty for a root or an unknown class.
    QString parentOf(const QString &classID) const { return mParents.value(classID); }

private:
    ZNCoreMLClassModel() = default;
    QString mPath;
    QHash<QString, QString> mParents;
};
