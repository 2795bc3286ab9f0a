#pragma once

// An in-place edit handler for strip tests: records the rotations it is
// asked for and answers 0 to the edits every handler must take; the rest
// keep the interface's answers.

#include "platform/widgets/VemoBrowserItemEditHandler.h"

#include <utility>
#include <vector>

class RecordingEditHandler : public VemoBrowserItemEditHandler
{
public:
    int setRating(const std::vector<ZNExploreKey> &, int) override { return 0; }
    int rotate(const std::vector<ZNExploreKey> &keys, bool clockwise) override
    {
        rotations.push_back({keys, clockwise});
        return 0;
    }
    int setColorLabel(const std::vector<ZNExploreKey> &, int) override { return 0; }
    int setLikeFlag(const std::vector<ZNExploreKey> &, int) override { return 0; }
    int rename(const ZNExploreKey &, const QString &) override { return 0; }

    std::vector<std::pair<std::vector<ZNExploreKey>, bool>> rotations;
};
