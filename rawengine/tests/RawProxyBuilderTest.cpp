#include "rawengine/builder/ZNRawProxyBuilder.h"
#include "rawengine/processing/ZNRawLutReaders.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Releaser {
    void operator()(ZNRawProxyBuilder *b) const
    {
        if (b)
            b->Release();
    }
};
using BuilderPtr = std::unique_ptr<ZNRawProxyBuilder, Releaser>;

// A non-raw builder of a 4 x 3 proxy.
BuilderPtr smallBuilder(std::vector<uint8_t> &pixels)
{
    pixels.assign(8 * 6 * 3, 0);
    BuilderPtr b(new ZNRawProxyBuilder);
    b->setAuxRAWData(pixels.data(), 8, 6, 24);
    EXPECT_TRUE(b->setupSource(nullptr));
    return b;
}

uint16_t *buffer16(uint16_t value)
{
    auto *p = new uint16_t[12];
    std::fill(p, p + 12, value);
    return p;
}

float *bufferF(float value)
{
    auto *p = new float[12];
    std::fill(p, p + 12, value);
    return p;
}

void giveMaps(ZNRawProxyBuilder &b)
{
    b.setMapBuffer(buffer16(1));
    b.setMapRefBuffer(buffer16(2));
    b.setTempMapBuffer(buffer16(3));
    b.setEdgeMapBuffer(bufferF(4.0f));
}

} // namespace

TEST(ProxyBuilder, DefaultsAndProcessTuning)
{
    V2PROCESSPARMS tuned = kDefaultV2ProcessParams;
    tuned.GamutLimit = 0.6f;
    ZNRawProxyBuilder::setCurrentV2ProcessParams(tuned);
    BuilderPtr b(new ZNRawProxyBuilder);
    ZNRawProxyBuilder::resetCurrentV2ProcessParams();
    EXPECT_FLOAT_EQ(b->processParams().GamutLimit, 0.6f);
    EXPECT_FLOAT_EQ(ZNRawProxyBuilder::currentV2ProcessParams().GamutLimit, kDefaultV2ProcessParams.GamutLimit);
    EXPECT_EQ(b->iso(), 100);
    EXPECT_FLOAT_EQ(b->noiseScale(), 1.0f);
    EXPECT_FLOAT_EQ(b->scaledWhitePoint(), 65535.0f);
    EXPECT_FLOAT_EQ(b->exposureFactor(), 1.0f);
    EXPECT_EQ(b->colorSpace(), 1);
    EXPECT_EQ(b->targetColorSpace(), 1);
    EXPECT_EQ(b->processVersion(), 1);
    EXPECT_EQ(b->colorFormat(), 0);
    EXPECT_GE(b->threadCount(), 1);
    EXPECT_TRUE(b->isBayerLayout());
    EXPECT_FALSE(b->isNonRawSource());
    EXPECT_NE(b->hrMap(), nullptr);
    EXPECT_EQ(b->map(), nullptr);
    EXPECT_EQ(b->params()->mEVComp, 0.0f);
    double scale[3], offset[3];
    b->noiseProfile(scale, offset);
    EXPECT_EQ(scale[0], -1.0);
    EXPECT_EQ(offset[2], -1.0);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(b->adjustments().baseColorMatrix[i], identity[i]);
    BuilderPtr other(b->New());
    EXPECT_EQ(other->iso(), 100);

    b->setRemoveHotPixels(true);
    EXPECT_TRUE(b->removeHotPixels());
    b->setNonRawSource(true, 2);
    EXPECT_FALSE(b->isBayerLayout());
    EXPECT_EQ(b->basePixelsProcessVersion(), 2);
}

TEST(ProxyBuilder, VersionDependentProcessValues)
{
    struct Case {
        int version;
        bool nonRaw;
        float gamut, boost, edge, limiter;
    };
    V2PROCESSPARMS p = kDefaultV2ProcessParams;
    p.GamutLimit = 0.7f;
    p.SaturationBias = 0.2f;
    p.EdgeSensitivity = 0.4f;
    p.SharpnessLimiter = 0.3f;
    const Case cases[] = {
        {1, false, 0, 0, 0, 0},
        {1, true, 0, 0, 0, 0},
        {2, false, 0.7f, 0.2f, 0.4f, 0.3f},
        {2, true, 0, 0, 0.4f, 0.3f},
        {3, false, 0.7f, 0.2f, 0.4f, 0.3f},
    };
    for (const Case &c : cases) {
        BuilderPtr b(new ZNRawProxyBuilder);
        b->setProcessParams(p);
        b->setMajorProcessVersion(c.version);
        b->setNonRawSource(c.nonRaw, 1);
        EXPECT_EQ(b->processColorEnhancementsEnabled(), c.version >= 2 && !c.nonRaw) << c.version << c.nonRaw;
        EXPECT_FLOAT_EQ(b->processGamutLimit(), c.gamut) << c.version << c.nonRaw;
        EXPECT_FLOAT_EQ(b->processColorBoost(), c.boost) << c.version << c.nonRaw;
        EXPECT_FLOAT_EQ(b->processEdgeSensitivity(), c.edge) << c.version << c.nonRaw;
        EXPECT_FLOAT_EQ(b->processSharpnessLimiter(), c.limiter) << c.version << c.nonRaw;
    }
}

TEST(ProxyBuilder, TwinsShareMapsUntilOneSideDetaches)
{
    std::vector<uint8_t> pixels;
    BuilderPtr source = smallBuilder(pixels);
    giveMaps(*source);
    source->params()->mEVComp = 0.5f;
    source->setLookProfileLUT(new ZNRawLutCUBE);
    source->setColorFormat(2);
    BuilderPtr twin(ZNRawProxyBuilder::copyProxyBuilder(source.get()));
    ASSERT_TRUE(twin);
    EXPECT_EQ(twin->params()->mEVComp, 0.0f);
    EXPECT_EQ(twin->lookProfileLUT(), nullptr);
    EXPECT_EQ(twin->cameraProfileLUT(), nullptr);
    EXPECT_EQ(twin->colorFormat(), 2);
    EXPECT_EQ(twin->width(), 4);
    EXPECT_EQ(twin->maker(), QStringLiteral("JPEG"));
    EXPECT_EQ(twin->map(), source->map());
    EXPECT_EQ(twin->edgeMap(), source->edgeMap());
    EXPECT_EQ(twin->hrMap(), source->hrMap());

    // The twin detaches: it gets copies, the source keeps its arrays.
    uint16_t *sourceMap = source->map();
    ZNRawHRMap *sourceHR = source->hrMap();
    twin->detachSharedMapData();
    EXPECT_NE(twin->map(), sourceMap);
    EXPECT_NE(twin->mapRef(), source->mapRef());
    EXPECT_NE(twin->tempMap(), source->tempMap());
    EXPECT_NE(twin->edgeMap(), source->edgeMap());
    EXPECT_NE(twin->hrMap(), sourceHR);
    EXPECT_EQ(source->map(), sourceMap);
    EXPECT_EQ(twin->map()[11], 1);
    EXPECT_EQ(twin->edgeMap()[0], 4.0f);
    twin->map()[0] = 99;
    EXPECT_EQ(source->map()[0], 1);

    // Sole owners: detaching changes nothing.
    twin->detachSharedMapData();
    source->detachSharedMapData();
    EXPECT_EQ(source->map(), sourceMap);
    EXPECT_EQ(source->hrMap(), sourceHR);

    // The source going first leaves a sharing twin with valid buffers.
    BuilderPtr second(ZNRawProxyBuilder::copyProxyBuilder(source.get()));
    source.reset();
    EXPECT_EQ(second->map(), sourceMap);
    EXPECT_EQ(second->map()[5], 1);
}

TEST(ProxyBuilder, PrivateBuffersAreCopiedNotShared)
{
    std::vector<uint8_t> pixels;
    BuilderPtr source = smallBuilder(pixels);
    giveMaps(*source);
    uint16_t *shared = source->map();
    source->prepareMapBufferForPointerMutation();
    EXPECT_NE(source->map(), shared);
    EXPECT_EQ(source->map()[3], 1);

    BuilderPtr target = smallBuilder(pixels);
    target->shareMapBuffersFrom(source.get());
    // All four are copies, including those that were not private.
    EXPECT_NE(target->map(), source->map());
    EXPECT_NE(target->mapRef(), source->mapRef());
    EXPECT_NE(target->tempMap(), source->tempMap());
    EXPECT_NE(target->edgeMap(), source->edgeMap());
    EXPECT_EQ(target->mapRef()[7], 2);
    EXPECT_EQ(target->tempMap()[7], 3);

    // A private buffer installed again becomes shareable.
    source->setMapBuffer(source->map());
    BuilderPtr third = smallBuilder(pixels);
    third->shareMapBuffersFrom(source.get());
    EXPECT_EQ(third->map(), source->map());

    // A builder without maps shares nulls.
    BuilderPtr empty = smallBuilder(pixels);
    third->shareMapBuffersFrom(empty.get());
    EXPECT_EQ(third->map(), nullptr);
    EXPECT_EQ(third->edgeMap(), nullptr);
}

TEST(ProxyBuilder, HRMapCopiesAndShares)
{
    BuilderPtr withMap(new ZNRawProxyBuilder), without(new ZNRawProxyBuilder), target(new ZNRawProxyBuilder);
    without->setHRMap(nullptr);
    target->copyHRMapFrom(without.get());
    EXPECT_EQ(target->hrMap(), nullptr);

    const uint16_t px[12] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    auto *map = new ZNRawHRMap(1);
    ASSERT_TRUE(map->setup(2, 2, px, 0));
    map->setMaxLevel(65535);
    ASSERT_TRUE(map->buildMap2());
    withMap->setHRMap(map);
    target->copyHRMapFrom(withMap.get());
    ASSERT_NE(target->hrMap(), nullptr);
    EXPECT_NE(target->hrMap(), map);
    EXPECT_EQ(target->hrMap()->result()[5], map->result()[5]);

    target->shareHRMapFrom(withMap.get());
    EXPECT_EQ(target->hrMap(), map);
    withMap.reset();
    EXPECT_EQ(target->hrMap()->width(), 2);
}

TEST(ProxyBuilder, TwinRecreatesTheCameraProfileFromItsData)
{
    QByteArray cubeText;
    ASSERT_EQ(ZNRaw3DLut::loadDefaultCube(cubeText), 0);
    ZNRawLutCUBE cube;
    ASSERT_TRUE(cube.load(cubeText) && cube.build());
    QByteArray ccp;
    ASSERT_TRUE(cube.saveAsCCP(ccp));
    auto *profile = new ZNRawLutCorvel;
    ASSERT_TRUE(profile->load(ccp) && profile->build());
    ASSERT_FALSE(profile->profileData().isEmpty());

    BuilderPtr source(new ZNRawProxyBuilder);
    source->setCameraProfileLUT(profile);
    BuilderPtr twin(ZNRawProxyBuilder::copyProxyBuilder(source.get()));
    ASSERT_NE(twin->cameraProfileLUT(), nullptr);
    EXPECT_NE(twin->cameraProfileLUT(), profile);
    EXPECT_NE(dynamic_cast<ZNRawLutCorvel *>(twin->cameraProfileLUT()), nullptr);
    EXPECT_EQ(twin->cameraProfileLUT()->dim(), profile->dim());

    // Data that no longer loads leaves the twin without a profile.
    auto *broken = new ZNRawLutCorvel;
    QByteArray junk("\xAB\xBAjunk", 6);
    broken->ZNRaw3DLut::load(junk);
    source->setCameraProfileLUT(broken);
    BuilderPtr second(ZNRawProxyBuilder::copyProxyBuilder(source.get()));
    EXPECT_EQ(second->cameraProfileLUT(), nullptr);
}
