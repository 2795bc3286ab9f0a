#pragma once

// The in-place edits of the standalone-edit filmstrip's cells. The only edit
// these photos take in place is a quarter turn, which the active module
// carries out (it knows what turning means for the photo it edits); the
// other edits are accepted and do nothing, or are not supported.

#include "platform/widgets/VemoBrowserItemEditHandler.h"

class ZNStandaloneItemEditHandler : public VemoBrowserItemEditHandler
{
public:
    static constexpr int kNoModule = 1003;

    ZNStandaloneItemEditHandler() = default;

    // 0, doing nothing.
    int setRating(const std::vector<ZNExploreKey> &keys, int stars) override;
    // Hands the keys and the direction to the active module as they are and
    // returns 0 without waiting for the module; kNoModule when no module is
    // active or it has no module interface.
    int rotate(const std::vector<ZNExploreKey> &keys, bool clockwise) override;
    // 0, doing nothing.
    int setColorLabel(const std::vector<ZNExploreKey> &keys, int labelIndex) override;
    int setLikeFlag(const std::vector<ZNExploreKey> &keys, int flag) override;
    int rename(const ZNExploreKey &key, const QString &name) override;

protected:
    ~ZNStandaloneItemEditHandler() override;
};
