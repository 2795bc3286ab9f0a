#include "platform/qtcore/ZNNDStylesModelAdapter.h"

#include <QtCore/QDir>

ZNNDStylesModelAdapter::ZNNDStylesModelAdapter(IZNHostConfig *hostConfig, QObject *parent)
    : ZNNDModelAdapter(hostConfig, parent)
{
}

QStringList ZNNDStylesModelAdapter::presetFolders() const
{
    // Folders that were set are the styles roots; styles never come from the
    // settings service's preset folders.
    const QStringList roots = explicitFolders().isEmpty() ? productFolders(QStringLiteral("Styles")) : explicitFolders();
    if (mPluginID.isEmpty())
        return roots;
    QStringList perModule;
    for (const QString &root : roots)
        perModule.append(QDir(root).filePath(mPluginID));
    return perModule;
}

QStringList ZNNDStylesModelAdapter::presetExtensions() const
{
    if (hasExplicitExtensions())
        return ZNNDModelAdapter::presetExtensions();
    return {QStringLiteral("ZNEffects")};
}
