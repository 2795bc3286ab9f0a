#pragma once

// The filter styles a filter browser shows: one category per filter, one
// style file (".ZNEffects") per style, read like presets from the "Styles"
// folders of the product. With a plug-in id set, only that module's styles
// are read: the "Styles/<plug-in id>" folders.

#include "platform/qtcore/ZNNDModelAdapter.h"

class ZNNDStylesModelAdapter : public ZNNDModelAdapter
{
    Q_OBJECT
public:
    explicit ZNNDStylesModelAdapter(IZNHostConfig *hostConfig, QObject *parent = nullptr);

    int modelKind() const override { return kModelKindStyles; }

    // The module whose styles are listed; takes effect at the next reload.
    void setPluginID(const QString &pluginID) { mPluginID = pluginID; }
    QString pluginID() const { return mPluginID; }

    QStringList presetFolders() const override;
    QStringList presetExtensions() const override;

private:
    QString mPluginID;
};
