#include "resize/module/RZPaneRestore.h"

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

namespace {
QMutex gMutex;
QString gDefaultStyleName = QStringLiteral("Faithful");
}

QString RZPaneRestore::defaultRestoreStyleName()
{
    QMutexLocker lock(&gMutex);
    return gDefaultStyleName;
}

void RZPaneRestore::setDefaultRestoreStyleName(const QString &name)
{
    QMutexLocker lock(&gMutex);
    gDefaultStyleName = name;
}
