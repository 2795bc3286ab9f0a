#pragma once

// The records that pass between quick export and its dialog, the entries of
// the after-saving list, and the format rules both of them follow: file
// extensions per type, the size estimate and the large-document rule.

#include "platform/qtcore/ZNQtPath.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <cstdint>
#include <string>

// What the caller knows of the document; the dialog keeps a copy.
struct ELQuickExportDocInfo {
    // Its folder is "Same Folder as Original", its base name the proposed
    // file name.
    ZNQtPath proposedPath;
    int width = 0;
    int height = 0;
    int bitsPerChannel = 16;
    int layerCount = 1;
    // The type is fixed to Photoshop Large Document.
    bool forcePSB = false;
    bool fitsUnder4GB = true;
    // A Photoshop document (type 4) of this document is written as a large
    // one (type 7, ".psb" beside the chosen name).
    bool writesPhotoshopAsLarge = false;
    bool flattenOffered = true;
    bool nativeFormatOffered = true;
    bool afterSavingOffered = true;
};

// The dialog's result, valid once it was accepted.
struct ELQuickExportOptions {
    // Destination folder and file name, extension included.
    ZNQtPath path;
    int fileType = 2;
    int jpegQuality = 90;
    int bitDepth = 16;
    QString colorProfileName;
    // TIFF only: 0 none, 205 LZW, 204 ZIP.
    int compression = 0;
    // TIFF only.
    bool removeTransparency = false;
    bool flattenLayers = false;
    QString afterSaving = QStringLiteral("do-nothing");
    // The user agreed to write a TIFF that passes 4 GB as PSB.
    bool convertedToPSB = false;
    // The user agreed to replace an existing large-format (".psb") file that
    // a Photoshop document of this size is really written to.
    bool replaceLargeFormatFile = false;
};

// One module, or personality of a module, to continue in after saving.
struct ELQuickExportTarget {
    // The personality id for a personality, else the plug-in id.
    QString id;
    QString name;
    std::string pluginID;
    std::string personalityID;
};
using ELQuickExportTargetList = QList<ELQuickExportTarget>;

namespace ELQuickExportFormat {

// File types (ZNImageFormatType) the dialog offers.
enum : int {
    kJPEG = 2,
    kTIFF = 3,
    kPSD = 4,
    kPSB = 7,
    kPNG = 8,
    kDNG = 9,
    kNative = 10,
    kJXL = 13,
};

inline constexpr char kDoNothing[] = "do-nothing";

// The extension written for a type, without the dot ("psd" for types
// without one of their own).
QString extensionForType(int fileType);
// Whether the name's suffix already fits the type ("jpg" or "jpeg" for
// JPEG ...); a type without a list accepts every name.
bool hasAcceptedSuffix(const QString &name, int fileType);
// The trimmed name, with "." and the type's extension appended unless its
// suffix fits the type.
QString nameWithExtension(const QString &name, int fileType);
// The name after a type change: its base (all but the last suffix; the
// whole text when that is empty) without one trailing ".", then "." and the
// new type's extension.
QString renamedForType(const QString &name, int fileType);
// The type of a file by its extension: 4 for ".psd", 7 ".psb", 3 TIFF,
// 2 JPEG, 8 PNG, 9 DNG, 13 JPEG XL, 10 our documents, 0 anything else.
int typeOfPath(const ZNQtPath &path);

// The estimated size in megabytes; 0 or less when there is none.
struct EstimateInput {
    int width = 0;
    int height = 0;
    int fileType = kJPEG;
    int quality = 90;
    int bitDepth = 16;
    bool removeTransparency = false;
    int compression = 0;
    bool flatten = false;
    int layerCount = 1;
};
double estimateMegabytes(const EstimateInput &input);
// "Estimated File Size: %1MB" (one decimal below 1, none from 1 up), or
// "Estimated File Size: Not Available" for 0 or less.
QString estimateText(double megabytes);

// The large-document rule: size + 20,480 bytes above 2^31, or a side
// above 30,000 pixels.
inline constexpr uint64_t kSizeSlack = 20480;
bool isLargeDocument(uint64_t uncompressedBytes, int width, int height);
// size + 20,480 below 2^32.
bool fitsUnder4GB(uint64_t uncompressedBytes);

} // namespace ELQuickExportFormat
