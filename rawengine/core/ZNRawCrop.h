#pragma once

// The crop and active area of a decoded raw file, in the uncropped sensor
// buffer: one computation for every place that needs them (raw source
// creation and the proxy builder's source set-up).
//
// Properties are read as text through a callback (name, fromDatabase):
// for a DNG the file's own tags unless fromDatabase, otherwise the
// camera properties. "DefaultCropSize" and "DefaultCropOrigin" give two
// integers ("W H"), "ActiveArea" four ("top left bottom right").

#include "rawengine/core/RawkitExport.h"

#include <QtCore/QString>

#include <functional>

using ZNRawPropertyText = std::function<QString(const QString &name, bool fromDatabase)>;

struct ZNRawCropInput {
    int dimW = 0, dimH = 0;   // the decoder's crop
    int offX = 0, offY = 0;   // its offset in the uncropped buffer
    int fullW = 0, fullH = 0; // the uncropped buffer
    bool isDNG = false;
};

struct ZNRawCrop {
    int cropX = 0, cropY = 0, cropW = 0, cropH = 0;
    // The crop origin as the file's own properties give it, before the
    // camera data or the active area moved it.
    int origX = 0, origY = 0;
    int top = 0, left = 0, bottom = 0, right = 0; // the active area
    bool overridden = false;                      // the camera data's crop replaced the file's
};

// Two integers from "A B": the text is not empty and its first blank is at
// index 1 or later; A is the text before that blank, B the rest.
RAWKIT_EXPORT bool znrawTwoIntegers(const QString &text, int &a, int &b);

RAWKIT_EXPORT ZNRawCrop znrawComputeCrop(const ZNRawCropInput &in, const ZNRawPropertyText &property);
