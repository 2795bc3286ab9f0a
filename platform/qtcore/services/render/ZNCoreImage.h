#pragma once

// A node of a render graph. A source node wraps pixels (a mip level of a
// layer's base pixels); a filter node holds its own copy of a filter, with
// the filter's parameters and input nodes. Nodes never change once made, so
// a graph built on the GUI thread from the current stack can be rendered on
// any thread while the stack goes on changing.
//
// Coordinates are pixels of the scale the graph was built for. Pixels are
// evaluated as float RGBA in the working space, in tiles; tiles of nodes
// worth keeping are kept in the shared tile cache (ZNCoreStackModel).

#include "platform/core/CBaseCore.h"
#include "platform/core/ZNGeometry.h"
#include "platform/core/ZNProgressRef.h"

#include <QtCore/QString>
#include <QtCore/QtGlobal>

#include <functional>
#include <memory>

struct ZNImage;
typedef ZNImage *ZNImageRef;
class ZNCoreFilter;
class ZNCoreImagePrivate;

struct ZNCoreRenderOptions {
    // <= 0: one per processor.
    int threads = 0;
    // Advanced one step per finished tile (a stage per render); a cancel
    // stops the render with 1007.
    ZNProgressRef progress = nullptr;
    // Tiles made for a render are tagged with its id, so that one consumer's
    // entries can be dropped (ZNCoreStackModel::invalidateRenderID).
    QString renderID;
    // The scale the graph was built for; part of the cache key.
    double scale = 1.0;
    // False renders without reading or filling the tile cache (a one-off
    // full-size render must not push out what the views keep).
    bool useCache = true;
};

// Takes a finished part of a render: rect, and its pixels as float RGBA
// with straight alpha, in packed rows (rect.width x 16 bytes apart), valid
// during the call only. Called on the render's threads, for different
// rects at the same time; 0, or a code that stops the render.
using ZNCoreRenderSink = std::function<int(const ZNRect &rect, const float *pixels)>;

class ZNCoreImage : public CBaseCore
{
public:
    // A source node over pixels: 8, 16 or 32-bit, grey, RGB or RGBA (grey is
    // spread to RGB; without transparency alpha is 1). The pixels are
    // retained and must never be written again. The node's extent is the
    // image's bounds. 1026 no out argument, 1005 a null or empty image,
    // 1025 a colour model other than grey or RGB.
    static int imageFromZNImage(ZNImageRef pixels, ZNCoreImage **outImage);
    // A filter node with a copy of the filter (parameters and inputs as they
    // are now). 1026 null filter or out argument, 1005 an input missing.
    static int imageFromZNCoreFilter(const ZNCoreFilter *filter, ZNCoreImage **outImage);

    ~ZNCoreImage() override;

    ZNRect extent() const;
    QString name() const;
    void setName(const QString &name);
    // Equal hashes mean equal pixels: a source's identity (its pixels
    // object and a change counter), a filter's class, parameters and
    // inputs' hashes.
    quint64 hash() const;
    bool isSource() const;
    // The source's pixels (not retained); null for a filter node.
    ZNImageRef sourcePixels() const;
    // The node's own filter copy (null for a source).
    const ZNCoreFilter *filter() const;

    // Renders rect (this node's coordinates; parts outside the extent are
    // transparent black) into a new float RGBA image (depth 32, 4 planes,
    // transparency, bounds = rect). 1026 no out argument, 1001 an empty
    // rect, 1007 cancelled, 1003 out of memory.
    int render(const ZNRect &rect, const ZNCoreRenderOptions &options, ZNImageRef *outPixels) const;
    // The same pixels handed to sink part by part as they are finished
    // (every pixel of rect exactly once, in parts of at most a tile), so
    // that a consumer can turn them into its own format while they are
    // fresh, without the whole rect in float ever existing. 1001 an empty
    // rect, 1026 no sink, 1007 cancelled, 1003 out of memory, or the
    // sink's code.
    int render(const ZNRect &rect, const ZNCoreRenderOptions &options, const ZNCoreRenderSink &sink) const;

    ZNCoreImagePrivate *d() const { return mD.get(); }

private:
    ZNCoreImage();
    std::unique_ptr<ZNCoreImagePrivate> mD;
};
