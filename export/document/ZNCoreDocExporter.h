#pragma once

// The document exporter: turns an edited stack document (layers whose
// pixels come from filter stacks) into a plain layered document of the
// document library (pixel layers, a composite, metadata, a colour profile,
// a thumbnail), and writes such a document to a file. Saving, exporting,
// sharing and the batch builders all go through it with a filled
// ZNCoreDocExportParams.
//
// Conventions of every operation:
// - Results: 0; 1007 a cancel passed up from the progress (never logged);
//   1002 the document library could not make a document, layer or item,
//   or a render gave no pixels; 1005 a missing argument (stack document,
//   parameters, image, profile, document) or a raw layer asked of a
//   document of several layers or with a text bundle; 1016 a raw layer
//   without its stack's pixels; 1026 a document without a composite to
//   make a layer of; 1001 an existing large-format file that the caller
//   did not agree to replace. Codes of called functions pass up unchanged.
//   Every failure other than 1007 is logged where it is found and again
//   on each level it passes.
// - Out arguments get one reference for the caller, and null on failure.
// - Rendered stack pixels are in the working profile (the standard
//   profile "pp22"); renders convert them to the parameters' profile when
//   one is set. Documents, layers and renders are 8 bits per channel with
//   eightBit and 16 otherwise.
// - The stack document is left as it was found: layer renders work on a
//   copy, and the raw layer's render gives the colour-tone bundle its
//   enabled state back whether it succeeds or not. Like every use of the
//   stack model, the operations that read the stack document run on the
//   model's thread or on a copy the caller made there.
//
// Documents are built at 16 (or 8) bits, RGB, with a transparency plane.
// Layer 0 is the document's bottom layer; layers are appended in the
// stack document's order, so the stack's top layer ends on top.

#include "platform/core/CBaseCore.h"
#include "platform/core/ZNProgressRef.h"

#include <cstdint>

struct ZNDoc;
typedef ZNDoc *ZNDocRef;
struct ZNImage;
typedef ZNImage *ZNImageRef;
struct ZNLayer;
typedef ZNLayer *ZNLayerRef;
struct ZNColorProfile;
typedef ZNColorProfile *ZNColorProfileRef;
struct ZNMetaData;
typedef ZNMetaData *ZNMetaDataRef;
class ZNCoreDocExportParams;
class ZNCoreStackBundle;
class ZNCoreStackDocCtrlr;

class ZNCoreDocExporter : public CBaseCore
{
public:
    // The requester name of every stack render.
    static constexpr const char *kRequesterName = "ZNCoreDocExporter";
    // The class of the bundle that draws a document's text over its
    // layers; the text is exported as a layer of its own.
    static constexpr const char *kBundleText = "ZNCoreStackBundleText";
    // The group of liquify bundles.
    static constexpr const char *kGroupLiquify = "ZNCoreStackGroupLiquify";
    // Thumbnails made of the composite.
    static constexpr int kThumbnailWidth = 160;
    static constexpr int kThumbnailHeight = 120;
    // Past these a Photoshop document (type 4) is written as a large one
    // (type 7): more uncompressed bytes than kMaxPSDBytes, or a side longer
    // than kMaxPSDSide. A TIFF (type 3) switches at kMaxTIFFBytes or more.
    static constexpr int64_t kMaxPSDBytes = int64_t(1) << 31;
    static constexpr int32_t kMaxPSDSide = 30000;
    static constexpr int64_t kMaxTIFFBytes = int64_t(1) << 32;

    ZNCoreDocExporter() = default;
    ~ZNCoreDocExporter() override;

    // A complete export: builds the document (layered for types 4 and 7)
    // into `document`, merges the parameters' XMP into its metadata when
    // mergeXMP is set (a failed merge is logged and the export goes on),
    // writes it (saveDoc: params may come back with type 7 and a ".psb"
    // path) and updates the catalog entry of the written file. Once the
    // file is written, a failed catalog update is logged as a warning and
    // the export still succeeds: the file is there.
    int exportDoc(ZNCoreStackDocCtrlr *stackDoc, ZNCoreDocExportParams *params, ZNProgressRef progress);

    // The document the last export built (owned by the exporter; null until
    // then).
    ZNDocRef document = nullptr;

    // Builds a new document of the stack document: its rectangle moved to
    // (0, 0), metadata (a copy of the parameters', else the photo's own
    // when the stack document has a catalog key) with dimensions and
    // orientation 1, the profile, the path, the composite, then either one
    // layer per stack layer (layered; the target layer marked, a "Text"
    // layer on top for a text bundle) or one layer of the composite (or,
    // for DNG, the raw layer), and the thumbnail.
    static int createDoc(ZNCoreStackDocCtrlr *stackDoc, const ZNCoreDocExportParams &params, bool layered,
                         ZNProgressRef progress, ZNDocRef *outDoc);
    // A one-layer document around image, tagged with profile; metaData
    // (copied) may be null. Keeps the image's depth and planes.
    static int createDocFromImage(ZNImageRef image, ZNColorProfileRef profile, ZNMetaDataRef metaData,
                                  ZNDocRef *outDoc);
    // The composite of the stack document in the output profile;
    // outProfile gets the profile the pixels are in.
    static int createCompositeImage(ZNCoreStackDocCtrlr *stackDoc, const ZNCoreDocExportParams &params,
                                    ZNImageRef *outImage, ZNColorProfileRef *outProfile, ZNProgressRef progress);
    // One document layer of stack layer layerIndex: its pixels alone, name,
    // visibility, blend mode, opacity (x 255, truncated) and mask. An index
    // without a layer gives 0 and a null layer.
    static int createLayer(ZNCoreStackDocCtrlr *stackDoc, const ZNCoreDocExportParams &params, int layerIndex,
                           ZNProgressRef progress, ZNLayerRef *outLayer);
    // The pixels of one stack layer alone: rendered from a copy of the
    // document without the other layers, the text bundle, the layer's
    // opacity and its mask.
    static int renderLayerImage(ZNCoreStackDocCtrlr *stackDoc, int layerIndex, const ZNCoreDocExportParams &params,
                                ZNProgressRef progress, ZNImageRef *outImage);
    // The document's text alone (a copy with every layer hidden) as a
    // visible layer named "Text" with transparency.
    static int createTextLayer(ZNCoreStackDocCtrlr *stackDoc, const ZNCoreDocExportParams &params,
                               ZNProgressRef progress, ZNLayerRef *outLayer);
    // Adds the raw layer of a one-layer stack document to doc: the layer's
    // own pixels as they came from the photo, or, when an edit changes
    // more than the develop settings (a crop, a turn, filters after the
    // develop group), a render with the colour-tone bundle off.
    static int createRawLayer(ZNCoreStackDocCtrlr *stackDoc, const ZNCoreDocExportParams &params, ZNDocRef doc,
                              ZNProgressRef progress);
    // Whether a DNG of the stack document can carry its raw layer, and
    // (outNeedsRender, may be null) whether that layer must be rendered.
    static bool rawLayerEligible(ZNCoreStackDocCtrlr *stackDoc, bool *outNeedsRender);
    // The document's text bundle, or null.
    static ZNCoreStackBundle *textBundle(ZNCoreStackDocCtrlr *stackDoc);

    // Writes doc to params->path in params->fileType. With eightBit over a
    // 16-bit source the document is written at 8 bits. A document too large
    // for its format (needsLargeFormat) is written as type 7 to the ".psb"
    // name beside the path, and params shows that type and path afterwards;
    // an existing ".psb" file there is replaced only with
    // replaceExistingLargeFormatFile (1001 otherwise, nothing written).
    // The file is written to a unique "temp" file in the destination folder
    // and then moved over the destination in one rename: a failed or
    // cancelled write leaves the destination as it was and no temporary
    // file behind.
    static int saveDoc(ZNCoreDocExportParams *params, ZNDocRef doc, ZNProgressRef progress);
    // Whether doc must be written as a large Photoshop document instead of
    // fileType (only 4 and 3 ever do).
    static bool needsLargeFormat(int fileType, ZNDocRef doc);

private:
    static int updateCatalog(const ZNCoreDocExportParams &params, ZNDocRef doc);
};
