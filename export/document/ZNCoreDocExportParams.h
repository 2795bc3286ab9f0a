#pragma once

// The parameters of one document build or write: every path that turns an
// edited stack document into a file or into an in-memory layered document
// fills one and hands it to the document exporter (ZNCoreDocExporter.h).
//
// Callers mostly keep the record on their own stack and destroy it
// directly; code that shares it uses the reference count of CBaseCore.
// The three handles (colorProfile, metaData, xmpData) each hold one
// reference of the record's own while non-null and change only through
// their setters; the destructor gives the references back. Everything
// else is a plain field that callers assign after construction.
//
// The write step may change fileType (to 7, the large Photoshop document)
// and path (to the ".psb" name beside the requested one) of the very
// record it was given, so a caller reading the record back learns what was
// really written.

#include "platform/core/CBaseCore.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/qtcore/ZNQtPath.h"

struct ZNColorProfile;
typedef ZNColorProfile *ZNColorProfileRef;
struct ZNMetaData;
typedef ZNMetaData *ZNMetaDataRef;

class ZNCoreDocExportParams : public CBaseCore
{
public:
    // Defaults: no file type, JPEG quality 80, an empty path, one thread
    // per processor, a new standard sRGB profile, no metadata or XMP,
    // every flag off, graphics engine 100 (none chosen).
    ZNCoreDocExportParams();
    ~ZNCoreDocExportParams() override;

    // Each retains the new value (null allowed) before it releases the old
    // one, so setting the value already held keeps exactly one reference.
    // A null profile keeps rendered pixels in the working profile and tags
    // documents with it.
    void setColorProfile(ZNColorProfileRef profile);
    void setMetaData(ZNMetaDataRef metaData);
    // XMP as CF data (a packet) or a CF string holding one.
    void setXMPData(CFTypeRef xmpData);

    // Bits per channel of every document, layer and render: 8 with
    // eightBit, else 16.
    int depth() const { return eightBit ? 8 : 16; }

    // Target format (ZNImageFormatType): 2 JPEG, 3 TIFF, 4 PSD, 6 JPEG
    // 2000, 7 PSB, 8 PNG, 9 DNG, 10 native document, 11 HEIC, 13 JPEG XL.
    // 4 and 7 are built layered.
    int fileType = 0;
    int jpegQuality = 80;
    // The destination; its base name also names a layer made of the
    // composite.
    ZNQtPath path;
    int threads = 1;
    // Owned (one reference each); change through the setters only.
    ZNColorProfileRef colorProfile = nullptr;
    ZNMetaDataRef metaData = nullptr;
    bool useGPU = false;
    bool eightBit = false;
    // Merge xmpData into the document's metadata before writing.
    bool mergeXMP = false;
    CFTypeRef xmpData = nullptr;
    // Give each rendered layer image a transparency plane.
    bool addAlpha = false;
    // A layered build of a one-layer document takes the composite as its
    // layer instead of rendering the layer again.
    bool singleLayerAsComposite = false;
    // Flatten transparency out of the built document.
    bool removeTransparency = false;
    // ZNGPUDeviceType handed to pixel jobs (ZNGPUDeviceMgr::graphicsEngine()
    // for callers that render).
    int graphicsEngine = 100;
    // TIFF compression of the write (ZNImageFormatCompressType: 0 none,
    // 204 deflate, 205 LZW); other formats ignore it.
    int compressType = 0;
    // When the write has to switch a Photoshop or TIFF document to the
    // large format, the file goes to the ".psb" name beside the requested
    // one. A caller that asked the user about replacing a file asked about
    // the requested name only; an existing ".psb" file is replaced only
    // when this is set (the caller asked about that name too). Otherwise
    // the write leaves it alone and fails with 1001.
    bool replaceExistingLargeFormatFile = false;
};
