// The photo builder's settings renderer: stored settings show in the
// rendered photo (here a crop, which turns a landscape photo into a
// portrait one: the stack's transform rotates only by -45..45 degrees and
// the orientation is the file's, not a setting), and without settings the
// render is the photo's own picture.

#include "ZNCorePixelTestSupport.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/corefoundation/CFData.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNImageFormatRead.h"
#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackDocBuilder.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"
#include "platform/qtcore/services/ZNQtPhotoBuilder.h"
#include "platform/qtcore/services/stack/ZNCoreStackGroup.h"
#include "platform/qtcore/services/stack/ZNCoreStackItem.h"
#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"

#include <gtest/gtest.h>

using namespace ZNCoreStack;

namespace {

struct DocRef {
    ZNDocRef doc = nullptr;
    ~DocRef() { ZNDocRelease(doc); }
};

// A document archive of the photo's stack cropped to its left 30 %.
ZNCFRef<CFDataRef> croppedSettings(ZNDocRef doc)
{
    ZNCoreStackDocCtrlr *made = nullptr;
    if (ZNCoreStackDocBuilder::makeDocCtrlr(doc, nullptr, ZNCoreStackBuilderParams(), nullptr, &made) != 0)
        return ZNCFRef<CFDataRef>();
    ZNRef<ZNCoreStackDocCtrlr> docCtrlr(made);
    auto *stack = static_cast<PCStackCtrlr *>(docCtrlr->layerAtIndex(0)->stackCtrlr());
    ZNCoreStackBundle *crop = nullptr;
    if (stack->createBundle(stack->transformGroup()->classID(), QString::fromLatin1(PCModel::kBundleCrop), &crop) != 0)
        return ZNCFRef<CFDataRef>();
    stack->insertBundle(stack->transformGroup(), crop, -1);
    crop->stackItemWithClassID(QString::fromLatin1(PCModel::kItemCrop))->setParamFloat(key("Right"), 0.3f);
    crop->Release();
    CFDataRef archive = nullptr;
    docCtrlr->createArchive(archive);
    return ZNCFRef<CFDataRef>(archive);
}

} // namespace

TEST(ZNCoreStackDocBuilderRenderer, StoredSettingsShowInTheRender)
{
    const QString path = QStringLiteral(HD_TESTDATA_DIR "/photos/olympus_pen_e-p3_iso1600.jpg");
    if (!QFileInfo::exists(path))
        GTEST_SKIP() << "no sample photos";
    DocRef doc;
    ASSERT_EQ(ZNImageFormatCreateDocFromFile(path, nullptr, nullptr, &doc.doc), 0);
    const ZNRect photo = ZNDocGetBounds(doc.doc);
    ASSERT_GT(photo.width, photo.height);

    // Without settings: the photo as read, in sRGB at 8 bits.
    ZNImageRef plain = nullptr;
    ZNColorProfileRef profile = nullptr;
    ASSERT_EQ(ZNCoreStackDocBuilder::renderDocWithSettings(doc.doc, nullptr, 2, false, nullptr, &plain, &profile), 0);
    const OwnedImage plainOwned(plain);
    ASSERT_NE(profile, nullptr);
    ZNColorProfileRelease(profile);
    EXPECT_EQ(ZNImageGetDepth(plain), 8);
    EXPECT_EQ(ZNImageGetNumPlanes(plain), 3);
    EXPECT_LE(maxDifference(plain, ZNDocGetCompositeOrFirstLayerImage(doc.doc)), 2.0);

    // With the crop: a portrait picture, the left part of the photo.
    const ZNCFRef<CFDataRef> settings = croppedSettings(doc.doc);
    ASSERT_TRUE(settings);
    ZNImageRef cropped = nullptr;
    ASSERT_EQ(ZNCoreStackDocBuilder::renderDocWithSettings(doc.doc, settings.get(), 2, false, nullptr, &cropped,
                                                           nullptr),
              0);
    const OwnedImage croppedOwned(cropped);
    EXPECT_LT(ZNImageGetWidth(cropped), ZNImageGetHeight(cropped));
    EXPECT_NEAR(ZNImageGetWidth(cropped), photo.width * 0.3, 2);
    EXPECT_NEAR(sampleAt(cropped, 5, 5, 1), sampleAt(plain, 5, 5, 1), 2.5 / 255);

    // Installed, the photo builder renders through it.
    ZNQtPhotoBuilder::setSettingsRenderer({});
    ZNCoreStackDocBuilder::installSettingsRenderer();
    EXPECT_TRUE(ZNQtPhotoBuilder::hasSettingsRenderer());
    ZNQtPhotoBuilder::setSettingsRenderer({});

    ZNImageRef none = nullptr;
    EXPECT_EQ(ZNCoreStackDocBuilder::renderDocWithSettings(nullptr, nullptr, 1, false, nullptr, &none, nullptr), 1026);
}
