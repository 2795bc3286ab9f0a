#pragma once

// Finding the camera of a decoded raw file in the camera support data: one
// rule for raw source creation and the proxy builder's source set-up.

#include <QtCore/QString>

class ZNRawFileSupport;

namespace RawSpeed {
struct ImageMetaData;
}

// Tries, in order: the trimmed canonical maker and model (the plain maker and
// model when both canonical names are blank), the plain maker and model,
// then the canonical maker and model as separate fields. On success the
// camera's properties are attached to support, and keptMaker / keptModel
// (when given) receive the names to keep: the canonical ones when the first
// lookup succeeded, the plain ones otherwise. False when none finds it.
bool znrawLookupCamera(ZNRawFileSupport &support, const RawSpeed::ImageMetaData &meta, QString *keptMaker = nullptr,
                       QString *keptModel = nullptr);
