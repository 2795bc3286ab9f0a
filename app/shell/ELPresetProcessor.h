#pragma once

// The settings service's renderer of presets on photos. While it works on a
// request, the photo and the preset are marked in the crash-slot tracker for
// the calling thread, so that a crash keeps that pair from being applied at
// the next start.
//
// No path of this edition renders a preset on a photo yet: every request is
// answered 1025 (not supported) without an image.

#include "platform/qtcore/services/IZNNDServicePresetProcessor.h"

#include <cstdint>

class ELPresetProcessor : public IZNNDServicePresetProcessor
{
public:
    static constexpr int kNotSupported = 1025;
    static constexpr int kNoParams = 1005;

    int apply(ZNNDApplyParams *params, ZNImageRef &out) override;
};

// Marks, for its lifetime, that the calling thread applies a preset to a
// photo (ELBadStuffTracker). Holds no slot when either id is empty.
class ELBadStuffMark
{
public:
    ELBadStuffMark(const QString &photoId, const QByteArray &presetId);
    ~ELBadStuffMark();
    ELBadStuffMark(const ELBadStuffMark &) = delete;
    ELBadStuffMark &operator=(const ELBadStuffMark &) = delete;

    bool holdsSlot() const { return mThreadId != 0; }

private:
    uint32_t mThreadId = 0;
};
