#pragma once

// A filter of the render graph: a class id, named parameters and input
// images. Stack items render through the filter registered under their
// class id; a class without a renderer is the identity (its parameters are
// kept, its output is its first input). Filters are copied into graph nodes
// (ZNCoreImage::imageFromZNCoreFilter), so changing one after that does not
// reach a graph.
//
// Render-only classes besides the stack items' (class ids below):
//   kZNCoreFilterBlend        inputs 0 (below) and 1 (above); "Opacity"
//                             0..1, "Mode" (0 normal); alpha-composited.
//                             With "Masked" true, input 2 is a grey mask
//                             whose value multiplies the opacity per pixel
//                             (1 outside the mask's extent).
//   kZNCoreFilterOrientation  "Orientation" 1..8 as in Exif.
//   kZNCoreFilterScale        "Scale" > 0 (the output extent is the input's
//                             scaled, origin scaled too).

#include "platform/core/CBaseCore.h"
#include "platform/core/ZNGeometry.h"
#include "platform/corefoundation/CFBase.h"

#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QtGlobal>

#include <functional>
#include <map>
#include <vector>

class ZNCoreImage;
struct ZNCoreFilterTile;   // the pixels of one tile's work (ZNCoreFilterTile.h)

extern const char *const kZNCoreFilterBlend;        // "ZNCoreFilterBlend"
extern const char *const kZNCoreFilterOrientation;  // "ZNCoreFilterOrientation"
extern const char *const kZNCoreFilterScale;        // "ZNCoreFilterScale"

class ZNCoreFilter : public CBaseCore
{
public:
    // A new filter of the class: its renderer when one is registered,
    // otherwise an identity filter keeping the class id. 1026 no out
    // argument, 1016 a class neither described (ZNCoreFilterMgr) nor
    // rendered.
    static int createWithClassID(const QString &classID, ZNCoreFilter **outFilter);
    // Renderers by class id; a later registration replaces the earlier.
    // Thread-safe.
    using Factory = std::function<ZNCoreFilter *(const QString &classID)>;
    static void registerRenderer(const QString &classID, Factory factory);
    static bool hasRenderer(const QString &classID);

    ~ZNCoreFilter() override;

    const QString &classID() const { return mClassID; }

    // Parameters by name (a stack item's keys). setValues takes every
    // entry of a CF dictionary of numbers, booleans, strings and arrays of
    // numbers (createValues of a stack item), copying them.
    void setValues(CFDictionaryRef values);
    void setValue(const QString &key, const QVariant &value);
    QVariant value(const QString &key) const;
    double paramFloat(const QString &key, double defaultValue = 0) const;
    int paramInt(const QString &key, int defaultValue = 0) const;
    bool paramBool(const QString &key, bool defaultValue = false) const;
    QString paramString(const QString &key) const;
    const std::map<QString, QVariant> &values() const { return mValues; }

    // Inputs: how many the filter takes (1 unless it says otherwise).
    virtual int numInputs() const { return 1; }
    // Retained; 1006 for an index out of range.
    int setInputImage(int index, ZNCoreImage *image);
    ZNCoreImage *inputImage(int index) const;

    // Geometry, in the graph's pixels. By default the output covers the
    // first input's extent and needs each output rect grown by halo().
    virtual ZNRect outputExtent() const;
    virtual ZNRect inputRect(int index, const ZNRect &outputRect) const;
    virtual int halo() const { return 0; }
    // True when the output is the first input unchanged (the renderer then
    // skips the node); the default for a class without a renderer.
    virtual bool isIdentity() const;
    // Whether tiles of this filter are worth keeping in the cache.
    virtual bool cacheable() const { return false; }

    // The pixel work of one output tile; inputs cover inputRect(i, tile).
    // 0, or a code that stops the render.
    virtual int processTile(ZNCoreFilterTile &tile) const;

    // A copy of the same class with the same parameters and inputs.
    virtual ZNCoreFilter *copy() const;
    // Class id and parameters (not the inputs).
    quint64 paramsHash() const;

protected:
    explicit ZNCoreFilter(const QString &classID);
    void copyStateFrom(const ZNCoreFilter &other);

private:
    QString mClassID;
    std::map<QString, QVariant> mValues;
    std::vector<ZNCoreImage *> mInputs;   // retained
};
