#pragma once

// One export run: the photos and the presets every photo is exported with.
// Held by shared pointer by whoever builds it, the thread or background
// job that runs it and the export loop.

#include <QtCore/QList>

#include <memory>

class ELExportParams2;
class ELExportPhotoList;

class ELExportJobData
{
public:
    std::shared_ptr<ELExportPhotoList> photoList;
    QList<std::shared_ptr<ELExportParams2>> presets;

    // Whether any preset asks for the background.
    bool hasAsyncPreset() const;
    int presetCount() const { return int(presets.size()); }
    // Null outside the list.
    std::shared_ptr<ELExportParams2> presetAt(int index) const;
    // The number of photos; 0 without a photo list.
    int photoCount() const;
    // Appends a clone of each preset (without its name), so that the job
    // never shares a record that the dialog or the store goes on editing.
    void addPresets(const QList<std::shared_ptr<ELExportParams2>> &source);
    void setPhotoList(std::shared_ptr<ELExportPhotoList> list) { photoList = std::move(list); }
};
