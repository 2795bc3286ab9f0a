#pragma once

// What documents, layers and masks keep for the host bridge, and the
// internal calls the bridge's sources share.

#include "platform/document/ZNDocHost.h"

#include <cstdint>

// A document's host-bridge attributes; the document owns what it points at.
struct ZNDocHostState {
    int imageMode = -1;  // -1: never set
    bool selectionDoc = false;
    ZNSelectionRef selection = nullptr;
    ZNSelectionRef newSelection = nullptr;
    ZNAlphaRef alphaGroup = nullptr;
    ZNRect filterRect;
    bool haveMask = false;
    CFDataRef selectionPath = nullptr;
    int32_t selectionPathTreatment = 0;
    int32_t inTileWidth = 0;
    int32_t inTileHeight = 0;
    int32_t outTileWidth = 0;
    int32_t outTileHeight = 0;
    // Built by ZNDocCreateWithInfo: the transfer option 2 raises its depth.
    bool rebuilt = false;

    ZNDocHostState() = default;
    ZNDocHostState(const ZNDocHostState &) = delete;
    ZNDocHostState &operator=(const ZNDocHostState &) = delete;
    ~ZNDocHostState();
};

// Copies source's attributes into target (groups as copies with their
// images). 0, or the error of a copy (target then keeps what it had).
int ZNDocHostStateCopy(const ZNDocHostState &source, ZNDocHostState &target);

// Called by ZNDocSetOptions after the options changed, and by ZNDocAddLayer
// for each layer added.
void ZNDocHostOptionsChanged(ZNDocRef doc);
void ZNDocHostLayerAdded(ZNDocRef doc, ZNLayerRef layer);

// Layer internals the bridge sets: the id of a rebuilt layer (the ids of
// layers made afterwards in this process stay above it), and the depth and
// colour-space type images are made in.
void ZNLayerSetIDInternal(ZNLayerRef layer, uint32_t layerID);
void ZNLayerSetFormatInternal(ZNLayerRef layer, int colorSpaceType, int depth);
// A copy of each channel of source appended to target.
int ZNChannelArrayAppendCopies(CFMutableArrayRef target, CFArrayRef source);
// The mask's channel list, made on first use.
CFMutableArrayRef ZNMaskGetChannelsInternal(ZNMaskRef mask);
