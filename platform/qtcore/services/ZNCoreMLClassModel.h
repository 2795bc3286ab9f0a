#pragma once

// The keywording model's class hierarchy file.

#include "platform/qtcore/ZNQtPath.h"

#include <QtCore/QString>

class ZNCoreMLClassModel {
public:
    static ZNCoreMLClassModel *sharedInstance();

    // 1059 when the file does not exist.
    int initialize(const QString &path);
    int initialize(const ZNQtPath &path) { return initialize(path.path()); }
    bool isInitialized() const { return !mPath.isEmpty(); }
    QString path() const { return mPath; }

private:
    ZNCoreMLClassModel() = default;
    QString mPath;
};
