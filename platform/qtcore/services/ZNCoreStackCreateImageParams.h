#pragma once

// What a caller asks of a stack when it wants a render graph: who asks
// (name, render id), at which scale, which part of the stack, and how the
// result will be shown.

#include "platform/core/ZNGeometry.h"

#include <QtCore/QString>

class ZNCoreStackCreateImageParams
{
public:
    explicit ZNCoreStackCreateImageParams(const QString &name = QString()) : mName(name) {}

    // Who asks, for logs.
    QString name() const { return mName; }
    void setName(const QString &name) { mName = name; }
    // Renders of one consumer share a render id (its cache entries and
    // mips levels are tracked by it).
    QString renderID() const { return mRenderID; }
    void setRenderID(const QString &renderID) { mRenderID = renderID; }
    // The scale of the graph against 100 % (> 0; the default 1).
    double scaleFactor() const { return mScale; }
    void setScaleFactor(double scale) { mScale = scale; }
    // A further factor on top (a view's down-sampling while it zooms).
    double extraScale() const { return mExtraScale; }
    void setExtraScale(double scale) { mExtraScale = scale; }
    // scaleFactor x extraScale: the scale the graph is built for.
    double completeScaleFactor() const { return mScale * mExtraScale; }
    // Which part of the stack: empty or "full_stack" every bundle,
    // "original_image" the photo before any bundle, "original_image_with_heal"
    // the photo with the retouch bundles only.
    QString imageType() const { return mImageType; }
    void setImageType(const QString &type) { mImageType = type; }
    // The display profile the result is meant for, and whether to convert
    // to it.
    QString displayProfileName() const { return mDisplayProfileName; }
    void setDisplayProfileName(const QString &name) { mDisplayProfileName = name; }
    bool applyDisplayProfile() const { return mApplyDisplayProfile; }
    void setApplyDisplayProfile(bool apply) { mApplyDisplayProfile = apply; }
    double devicePixelRatio() const { return mDevicePixelRatio; }
    void setDevicePixelRatio(double ratio) { mDevicePixelRatio = ratio; }
    // The "before" of a comparison: the AI noise reduction left out.
    bool before() const { return mBefore; }
    void setBefore(bool before) { mBefore = before; }
    // The part of the image at 100 % the caller will render; empty: all.
    ZNRect region() const { return mRegion; }
    void setRegion(const ZNRect &region) { mRegion = region; }

private:
    QString mName;
    QString mRenderID;
    double mScale = 1.0;
    double mExtraScale = 1.0;
    QString mImageType;
    QString mDisplayProfileName;
    bool mApplyDisplayProfile = false;
    double mDevicePixelRatio = 1.0;
    bool mBefore = false;
    ZNRect mRegion;
};
