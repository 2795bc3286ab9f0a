#pragma once

// The AI noise reduction while it is adjusted: the original base pixels
// blended with the candidate tiles by the bundle's amounts, at render time
// (an amount change only changes this node's parameters). It sits right
// after the base pixels in the graph, at the graph's scale: below 100 % the
// change is computed at 100 % and reduced onto the level. Where the
// candidate has no tile yet the input passes unchanged.
//
// The candidate and the original are held by the node (both immutable), so
// the graph renders on any thread while the controller moves on. Its
// parameters carry the candidate's serial, so a graph with more tiles never
// shares cache entries with one that had fewer.

#include "platform/qtcore/services/ZNCoreDenoiseAI.h"
#include "platform/qtcore/services/render/ZNCoreFilter.h"

class ZNCoreFilterDenoiseAI : public ZNCoreFilter
{
public:
    ZNCoreFilterDenoiseAI();
    ~ZNCoreFilterDenoiseAI() override;

    // original is retained; scale is the graph's (> 0).
    void setSource(ZNImageRef original, ZNCoreDenoiseAI::CandidateRef candidate, double scale);
    void setAmounts(const ZNCoreDenoiseAI::Amounts &amounts, double noiseSigma);

    bool isIdentity() const override;
    ZNRect inputRect(int index, const ZNRect &outputRect) const override;
    int processTile(ZNCoreFilterTile &tile) const override;
    ZNCoreFilter *copy() const override;

private:
    ZNImageRef mOriginal = nullptr;
    ZNCoreDenoiseAI::CandidateRef mCandidate;
    ZNCoreDenoiseAI::Amounts mAmounts;
    double mScale = 1.0;
    double mNoiseSigma = 0.0;
};
