#pragma once

// What the export dialog is opened with: the photos of the export, how
// many folders and volumes they came from, and which presets the dialog
// had enabled and used last.

#include <QtCore/QByteArray>
#include <QtCore/QList>

#include <memory>

class ELExportPhotoList;

struct _ELExportContextInfo
{
    int photoCount = 0;
    int folderCount = 0;
    int volumeCount = 0;
    std::shared_ptr<ELExportPhotoList> photoList;
    QList<QByteArray> enabledPresetIds;
    QByteArray lastPresetId;
};
