#pragma once

// The one place that fixes what the host bridge's information dictionaries
// hold: the keys of a document's dictionary (ZNDocGetInfoCopy), of its
// layers, masks, channel groups and channels, the version of that key set,
// and the limits a received dictionary is checked against. Both ends of the
// connection are built from this header; a dictionary whose version differs
// is refused as a whole (1025) rather than read by guesswork.
//
// Value types: "int" a CFNumber holding an integer (a float number is
// refused), "bool" a CFBoolean, "rect" a dictionary of the four ints x, y,
// width and height, "number" any CFNumber.

#include "platform/corefoundation/CFBase.h"

#include <cstdint>

// Raised whenever a key is added, removed or changes its meaning.
constexpr int32_t kZNDocInfoVersion = 1;

// --- Limits of a received dictionary ----------------------------------------

// The longest side the filter plug-in declares it can take.
constexpr int64_t kZNDocInfoMaxSide = 2000000;
// Origins may lie outside the document (layers reaching past the canvas),
// but not so far that origin plus side leaves 32 bits.
constexpr int64_t kZNDocInfoMaxOrigin = 2 * kZNDocInfoMaxSide;
// Bytes of all the pixels a rebuilt document may go on to create: every
// layer, mask, alpha group and selection image at its channels' depth.
constexpr int64_t kZNDocInfoMaxTotalBytes = int64_t(64) << 30;
// Tiles are cut at most this long on a side (a zero tile would never end a
// transfer, a huge one would make every tile message a whole image).
constexpr int32_t kZNDocInfoMaxTileSide = 8192;
constexpr int64_t kZNDocInfoMaxLayers = 8000;
// Channels of one layer (colour and transparency), one mask, one group:
// their image holds a plane per channel.
constexpr int64_t kZNDocInfoMaxChannels = 5;
constexpr int64_t kZNDocInfoMaxChannelIndex = 65535;
constexpr double kZNDocInfoMaxDensity = 1.0e6;

// --- Rectangles ---------------------------------------------------------------

extern const CFStringRef kZNDocInfoKeyRectX;               // int
extern const CFStringRef kZNDocInfoKeyRectY;               // int
extern const CFStringRef kZNDocInfoKeyRectWidth;           // int >= 0
extern const CFStringRef kZNDocInfoKeyRectHeight;          // int >= 0

// --- Document ---------------------------------------------------------------

extern const CFStringRef kZNDocInfoKeyVersion;             // int, required
extern const CFStringRef kZNDocInfoKeyBounds;              // rect, required
extern const CFStringRef kZNDocInfoKeyDepth;               // int 8, 16, 32, required
extern const CFStringRef kZNDocInfoKeyColorSpace;          // int 1..8, required
extern const CFStringRef kZNDocInfoKeyPlanes;              // int 1..5, required
extern const CFStringRef kZNDocInfoKeyImageMode;           // int, the host's image mode
extern const CFStringRef kZNDocInfoKeyOptions;             // int >= 0, holds the transfer option
extern const CFStringRef kZNDocInfoKeyInTileWidth;         // int, required
extern const CFStringRef kZNDocInfoKeyInTileHeight;        // int, required
extern const CFStringRef kZNDocInfoKeyOutTileWidth;        // int, required
extern const CFStringRef kZNDocInfoKeyOutTileHeight;       // int, required
extern const CFStringRef kZNDocInfoKeySelectionDoc;        // bool
extern const CFStringRef kZNDocInfoKeyName;                // string
extern const CFStringRef kZNDocInfoKeyDensityX;            // number
extern const CFStringRef kZNDocInfoKeyDensityY;            // number
extern const CFStringRef kZNDocInfoKeyDensityUnit;         // int 0..2
extern const CFStringRef kZNDocInfoKeyFilterRect;          // rect
extern const CFStringRef kZNDocInfoKeyHaveMask;            // bool
extern const CFStringRef kZNDocInfoKeySelectionPath;       // data
extern const CFStringRef kZNDocInfoKeySelectionPathTreatment;  // int
extern const CFStringRef kZNDocInfoKeyLayers;              // array of layer dictionaries, bottom first, required
extern const CFStringRef kZNDocInfoKeyAlphaGroup;          // group dictionary
extern const CFStringRef kZNDocInfoKeySelection;           // group dictionary
extern const CFStringRef kZNDocInfoKeyNewSelection;        // group dictionary

// --- Layer ------------------------------------------------------------------

extern const CFStringRef kZNDocInfoKeyLayerID;             // int 1..2^32-1, unique in the document, required
extern const CFStringRef kZNDocInfoKeyLayerPSID;           // int 0..2^32-1
extern const CFStringRef kZNDocInfoKeyLayerName;           // string
extern const CFStringRef kZNDocInfoKeyLayerType;           // int (1 above, 2 below, 3 target)
extern const CFStringRef kZNDocInfoKeyLayerTarget;         // bool
extern const CFStringRef kZNDocInfoKeyLayerBounds;         // rect, required
extern const CFStringRef kZNDocInfoKeyLayerDepth;          // int 8, 16, 32, required
extern const CFStringRef kZNDocInfoKeyLayerColorSpace;     // int 1..8
extern const CFStringRef kZNDocInfoKeyLayerTransparency;   // bool
extern const CFStringRef kZNDocInfoKeyLayerCreateEmpty;    // bool
extern const CFStringRef kZNDocInfoKeyLayerChannels;       // array of channel dictionaries, required
extern const CFStringRef kZNDocInfoKeyLayerMask;           // mask dictionary

// --- Mask and channel groups (alpha group, selection, new selection) ----------

extern const CFStringRef kZNDocInfoKeyMaskBounds;          // rect, required
extern const CFStringRef kZNDocInfoKeyMaskEnabled;         // bool
extern const CFStringRef kZNDocInfoKeyGroupChannels;       // array of channel dictionaries, required (masks too)

// --- Channel ----------------------------------------------------------------
// A channel's own dictionary (ZNChannelGetInfoCopy) carries the version as
// well; inside a document's dictionary the document's version covers it.

extern const CFStringRef kZNDocInfoKeyChannelBounds;       // rect, required
extern const CFStringRef kZNDocInfoKeyChannelPSType;       // int
extern const CFStringRef kZNDocInfoKeyChannelDepth;        // int 8, 16, 32, required
extern const CFStringRef kZNDocInfoKeyChannelType;         // int 1..6, required
extern const CFStringRef kZNDocInfoKeyChannelIndex;        // int 0..65535, required
extern const CFStringRef kZNDocInfoKeyChannelName;         // string
extern const CFStringRef kZNDocInfoKeyChannelTarget;       // bool
extern const CFStringRef kZNDocInfoKeyChannelExternalID;   // string
extern const CFStringRef kZNDocInfoKeyChannelTileWidth;    // int 0..8192
extern const CFStringRef kZNDocInfoKeyChannelTileHeight;   // int 0..8192
extern const CFStringRef kZNDocInfoKeyChannelDirty;        // bool
