#include "platform/qtcore/services/ZNCoreMLClassModel.h"

#include <QtCore/QFileInfo>

// Thin stand-in: checks that the model file is there and keeps its path;
// the hierarchy is read when the keywording model is built.

ZNCoreMLClassModel *ZNCoreMLClassModel::sharedInstance()
{
    static ZNCoreMLClassModel instance;
    return &instance;
}

int ZNCoreMLClassModel::initialize(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return 1059;
    mPath = path;
    return 0;
}
