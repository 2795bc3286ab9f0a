#pragma once

// The options with which photos are handed to the editor or to an outside
// editor: what is handed over, and in which file form. The settings store
// keeps one record under "DocEditOptions" as an XML property list:
//   "action", "bit_depth", "resolution", "resolution_unit", "file_format",
//   "smart" (0 or 1): integers; "color_profile": string.

#include "platform/qtcore/ZNQtPath.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

class CBaseCore;

class ELDocEditOptions
{
public:
    // action: 0 edit a copy with the settings applied, 1 edit the original,
    // 2 add as a layer.
    enum Action { kEditCopy = 0, kEditOriginal = 1, kAddAsLayer = 2 };

    ELDocEditOptions();
    ELDocEditOptions(const ELDocEditOptions &other);
    // Copies every option; the callback object is retained before the old
    // one is released.
    ELDocEditOptions &operator=(const ELDocEditOptions &other);
    virtual ~ELDocEditOptions();

    // Reads the seven stored options from the bytes of an XML property-list
    // dictionary (a missing integer reads 0, a missing text empty). 0, or -1
    // when the bytes are not a property-list dictionary (nothing changes).
    int fromData(const QByteArray &data);
    // Appends the XML property list of the seven stored options. 0.
    int toData(QByteArray &data) const;

    int action = kEditCopy;
    int bitDepth = 16;
    int resolution = 300;
    // 1 pixels per inch, 2 pixels per centimetre.
    int resolutionUnit = 1;
    QString colorProfile;
    // Document file type: 2 JPEG, 3 TIFF, 4 PSD.
    int fileFormat = 4;
    bool smart = false;

    // Run-time data of a hand-over, never stored: whether the options dialog
    // confirmed the options, where copies go, and whether the layered editor
    // receives them.
    int shown = 1;
    ZNQtPath alternateFolder;
    ZNQtPath copyFolder;
    bool forLayeredEditor = false;

    // An object the hand-over calls back when done; retained while held.
    CBaseCore *callback() const { return mCallback; }
    void setCallback(CBaseCore *callback);

private:
    CBaseCore *mCallback = nullptr;
};
