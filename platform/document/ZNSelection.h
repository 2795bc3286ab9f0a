#pragma once

// The host bridge's channel groups: a document's alpha channels (ZNAlpha)
// and its selection and new selection (ZNSelection). A group holds its
// channels (ZNChannel, in the host's order) and, once created, an image
// with one plane per channel over the group's bounds (the first channel's
// bounds) in the channels' depth. The alpha group also has a destination
// image: the copy the application edits and writes back, so that the
// pixels read from the host stay as they were.
//
// Groups are reference counted (atomically); Create functions hand out one
// reference, a document that takes a group adds its own. What Get
// functions hand out is owned by the group and not retained. Attributes are
// not locked: one writer at a time.
//
// Result codes: 0; 1005 a null handle, a missing argument, a group without
// channels or with empty bounds; 1025 a depth other than 8, 16 or 32;
// image errors are passed up.

#include "platform/core/ZNImage.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/document/ZNChannel.h"

struct ZNAlpha;
typedef ZNAlpha *ZNAlphaRef;
struct ZNSelection;
typedef ZNSelection *ZNSelectionRef;

// --- Alpha group -------------------------------------------------------------

ZNAlphaRef ZNAlphaCreate();
// Copies of the channels and of both images.
int ZNAlphaCreateCopy(ZNAlphaRef alpha, ZNAlphaRef *outAlpha);
ZNAlphaRef ZNAlphaRetain(ZNAlphaRef alpha);
void ZNAlphaRelease(ZNAlphaRef alpha);
// Appends the channels of an array of ZNChannelRef values (such as one
// made with kZNChannelArrayCallBacks); the group retains them.
int ZNAlphaAddChannels(ZNAlphaRef alpha, CFArrayRef channels);
// Owned by the group, never null for a group.
CFArrayRef ZNAlphaGetChannels(ZNAlphaRef alpha);
ZNRect ZNAlphaGetBounds(ZNAlphaRef alpha);
// The depth images are made in: the channels' depth until set (a document
// that works at 16 bits raises it).
int ZNAlphaGetImageDepth(ZNAlphaRef alpha);
int ZNAlphaSetImageDepth(ZNAlphaRef alpha, int depth);
// A new image, every sample 0, replacing the one before.
int ZNAlphaCreateImage(ZNAlphaRef alpha);
ZNImageRef ZNAlphaGetImage(ZNAlphaRef alpha);
int ZNAlphaSetImage(ZNAlphaRef alpha, ZNImageRef image);
// A copy of the image (1016 without one) as the destination image.
int ZNAlphaCreateDestImage(ZNAlphaRef alpha);
ZNImageRef ZNAlphaGetDestImage(ZNAlphaRef alpha);
int ZNAlphaSetDestImage(ZNAlphaRef alpha, ZNImageRef image);
// Whether any channel is marked changed.
bool ZNAlphaGetDirty(ZNAlphaRef alpha);

// --- Selection and new selection ------------------------------------------------

ZNSelectionRef ZNSelectionCreate();
int ZNSelectionCreateCopy(ZNSelectionRef selection, ZNSelectionRef *outSelection);
ZNSelectionRef ZNSelectionRetain(ZNSelectionRef selection);
void ZNSelectionRelease(ZNSelectionRef selection);
int ZNSelectionAddChannels(ZNSelectionRef selection, CFArrayRef channels);
CFArrayRef ZNSelectionGetChannels(ZNSelectionRef selection);
ZNRect ZNSelectionGetBounds(ZNSelectionRef selection);
int ZNSelectionGetImageDepth(ZNSelectionRef selection);
int ZNSelectionSetImageDepth(ZNSelectionRef selection, int depth);
int ZNSelectionCreateImage(ZNSelectionRef selection);
ZNImageRef ZNSelectionGetImage(ZNSelectionRef selection);
int ZNSelectionSetImage(ZNSelectionRef selection, ZNImageRef image);
bool ZNSelectionGetDirty(ZNSelectionRef selection);
