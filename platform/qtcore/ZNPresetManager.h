#pragma once

#include <QtCore/QStringList>

#include <functional>

// The presets' name ordering. Preset loading and storage stay with the
// presets area; this keeps only the sort order that the host installs.
class ZNPresetManager
{
public:
    using SortCallback = std::function<QStringList(const QStringList &)>;
    static void setPresetSortCallback(SortCallback callback);
    // The names in the installed order; unchanged without a callback.
    static QStringList sortPresetNames(const QStringList &names);
};
