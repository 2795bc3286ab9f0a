#pragma once

// Small documents for the loading tests: an RGB photo of a few pixels, a
// CMYK one, a layered file that could only be read in part, and the
// settings archive of a document with named layers.

#include "platform/core/ZNCoreRef.h"
#include "platform/core/ZNImage.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/document/ZNDoc.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"

#include <QtCore/QByteArray>
#include <QtCore/QStringList>
#include <gtest/gtest.h>

namespace loadtest {

// A settings archive of a document whose layers have these names.
inline QByteArray archiveOf(const QStringList &layerNames)
{
    ZNCoreRef<PCStackDocCtrlr> doc = ZNCoreRef<PCStackDocCtrlr>::adopt(new PCStackDocCtrlr);
    for (const QString &name : layerNames) {
        ZNCoreStackLayer *layer = nullptr;
        EXPECT_EQ(doc->createLayer(name, &layer), 0);
        EXPECT_EQ(doc->insertLayer(layer, doc->numLayers()), 0);
        layer->Release();
    }
    CFDataRef archive = nullptr;
    EXPECT_EQ(doc->createArchive(archive), 0);
    const QByteArray bytes = ZNCFDataToByteArray(archive);
    CFRelease(archive);
    return bytes;
}

inline ZNDocRef makeDoc(int model, int planes, int status = 0)
{
    const ZNRect bounds{0, 0, 8, 6};
    ZNDocRef doc = ZNDocCreateWithParams(bounds, model, 8, planes, 1, 72.0, 72.0);
    ZNImageRef pixels = nullptr;
    if (ZNImageCreateWithParams2(bounds, 8, planes, model, &pixels) == 0) {
        ZNDocSetCompositeImage(doc, pixels);
        ZNImageRelease(pixels);
    }
    if (status)
        ZNDocSetStatus(doc, status);
    return doc;
}

inline ZNDocRef makeRGBDoc() { return makeDoc(kZNImageModelRGB, 3); }
inline ZNDocRef makeCMYKDoc() { return makeDoc(kZNImageModelCMYK, 4); }
inline ZNDocRef makePartialDoc() { return makeDoc(kZNImageModelRGB, 3, kZNDocStatusUnwritableElements); }

// Owns one document reference.
struct DocRef {
    ZNDocRef doc = nullptr;
    explicit DocRef(ZNDocRef made) : doc(made) {}
    ~DocRef() { ZNDocRelease(doc); }
    DocRef(const DocRef &) = delete;
    DocRef &operator=(const DocRef &) = delete;
};

} // namespace loadtest
