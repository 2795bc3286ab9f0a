#pragma once

// Pixels between the host editor and an image of the document library,
// by the two roads a host offers:
// - the filter record: the plug-in asks for one tile after another with
//   the record's advance-state callback and copies the interleaved rows
//   (16-bit samples are on the host's 0..32768 scale there);
// - the channel ports: every host channel is read or written as a whole
//   rectangle through the channel-ports suite.
// Everything the host hands over (sizes, rectangles, buffers, row bytes,
// plane ranges, channel lists) is checked before use. Host thread only; the
// host's buffers are valid until the next advance-state call.
//
// Results: 0; a host status (sign-extended) of the first failing host
// call; -148 when the image cannot be made; -1 for any other failure.
// Nothing raised inside leaves these functions, except that a channel-ports
// suite that cannot be obtained is raised (PSSuiteError) to the caller.

#include "platform/core/ZNImage.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/filterplugin/FilterPluginAPI.h"

#include <cstddef>
#include <cstdint>

inline constexpr int32_t kPSErrCannotCreateImage = -148;
// The tile side used when the host states no preferred tile size.
inline constexpr int32_t kPSDefaultTileSide = 512;
// The most channel descriptions one host list is followed for.
inline constexpr CFIndex kPSMaxChannelList = 256;

// In place: host 16-bit samples (0..32768) to the full 0..65535 scale,
// (v x 65535) >> 15 in unsigned 32 bits, clamped to 65535.
void ExpandHost16(uint16_t *samples, size_t count);
// In place: full-scale samples back to the host's scale, (v + 1) / 2.
void ReduceHost16(uint16_t *samples, size_t count);

// A new image (one reference for the caller) of the host's whole input:
// colour planes by the record's image mode plus its transparency plane.
int32_t ReadFilterTiles(PIFilterRecord *record, ZNImageRef *outImage) noexcept;
// The image into the host's output, as many planes as both the record and
// the image have.
int32_t WriteFilterTiles(PIFilterRecord *record, ZNImageRef image) noexcept;

// descriptions: a CF array of PIChannelDesc pointers (no callbacks);
// channels: a CF array of ZNChannel in the same order. rect must lie inside
// the image, and there must be no more descriptions than image planes.
//
// Host channel i into plane i of the image over rect.
int32_t ReadChannelPorts(ZNImageRef image, CFArrayRef descriptions, const PIRect32 &rect);
// Plane i of the image over rect to host channel i, for every channel i
// marked changed (its read port when useReadPort, else its write port);
// the mark is cleared once the channel is written.
int32_t WriteChannelPorts(ZNImageRef image, CFArrayRef channels, CFArrayRef descriptions, const PIRect32 &rect,
                          bool useReadPort);

// The descriptions of a host channel list as a CF array of pointers
// (no callbacks; the caller releases it), following at most
// kPSMaxChannelList entries: a longer (or cyclic) list gives -1 and no
// array. A null first entry gives an empty array.
int32_t PSCopyChannelList(const PIChannelDesc *first, CFArrayRef *outList);

// Host and document rectangles.
inline ZNRect PSRectFromHost(const PIRect32 &r) { return ZNRect{r.left, r.top, r.right - r.left, r.bottom - r.top}; }
inline PIRect32 PSRectToHost(const ZNRect &r) { return PIRect32{r.y, r.x, r.y + r.height, r.x + r.width}; }
