#pragma once

// Turns presets of the older effects product (".ZNEffects" files: XML
// property lists whose "layerList" holds one dictionary per effect layer)
// into presets of the current filter stack, stored in the user categories
// of the settings service. A converter serves one call and is then
// destroyed; it belongs to the thread that runs it.

#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <functional>

class ZNNDService;

class ZNPresetConverter
{
public:
    // What a folder conversion met.
    struct Report {
        int found = 0;      // legacy preset files, skipped ones included
        int converted = 0;
        int errors = 0;
    };

    ZNPresetConverter();
    ~ZNPresetConverter();
    ZNPresetConverter(const ZNPresetConverter &) = delete;
    ZNPresetConverter &operator=(const ZNPresetConverter &) = delete;

    // Skip a preset whose name (ignoring case) the user category holds
    // already, instead of replacing it.
    bool skipExisting = false;

    // Converts every legacy preset below the folder: each sub-folder is a
    // category ("Favorites" is left out, "Black and White" becomes
    // "Black & White"). Always true; the outcome is in the log and in
    // report().
    bool convertFolder(const QString &folder);
    // Converts one file into a preset of that name in that user category.
    // 0 on success or when skipped; 1005 for an empty argument, 1016 when
    // the file holds no layer list, 1003 when no layer converts, or the
    // settings service's error.
    unsigned convertPreset(const QString &category, const QString &presetName, const QString &path);

    Report report() const { return mReport; }

    // The kind id of a legacy filter name ("filterGlow" 12), -1 for a name
    // the converter does not know.
    int kindForFilterType(const QString &filterType) const;

    // Converts the folder with skip-existing set on a worker thread, then
    // calls whenDone there (so it must be safe to call from another
    // thread). The calling thread keeps processing its events until the
    // worker has finished.
    static void convertFolderOnWorkerThread(const QString &folder, std::function<void()> whenDone);

private:
    // Lower-cased preset names of the user category, with their ids.
    int existingPresets(const QString &category, QMap<QString, QString> &presets);
    // The file's layer dictionaries; false when it holds none.
    bool readLayerList(const QString &path, QVariantList &layers) const;
    // The number of layers that became stack bundles.
    int convertLayers(const QVariantList &layers);

    ZNNDService *mService = nullptr;
    QString mCurrentFile;
    QMap<QString, int> mFilterTypes;
    Report mReport;
};
