#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNImage.h"
#include "platform/core/ZNProduct.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <lcms2.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

// --- Ownership helpers -----------------------------------------------------------

struct ProfileRelease {
    void operator()(ZNColorProfileRef p) const { ZNColorProfileRelease(p); }
};
using Profile = std::unique_ptr<ZNColorProfile, ProfileRelease>;

struct ImageRelease {
    void operator()(ZNImageRef i) const { ZNImageRelease(i); }
};
using Image = std::unique_ptr<ZNImage, ImageRelease>;

struct CFRelease_ {
    void operator()(CFTypeRef r) const
    {
        if (r)
            CFRelease(r);
    }
};
template <typename T>
using CF = std::unique_ptr<std::remove_pointer_t<T>, CFRelease_>;

Profile standard(uint32_t code)
{
    return Profile(ZNColorProfileCreateStandard(code));
}

QString str(CFStringRef s)
{
    return ZNCFStringToQString(s);
}

QString takeString(CFStringRef s)
{
    CF<CFStringRef> owned(s);
    return str(s);
}

CF<CFStringRef> cfString(const QString &text)
{
    return CF<CFStringRef>(ZNCFStringCreateFromQString(text));
}

CF<CFURLRef> fileURL(const QString &path)
{
    const CF<CFStringRef> s = cfString(path);
    return CF<CFURLRef>(CFURLCreateWithFileSystemPath(nullptr, s.get(), kCFURLPOSIXPathStyle, false));
}

QByteArray iccOf(ZNColorProfileRef profile)
{
    CF<CFDataRef> data(ZNColorProfileCopyICCData(profile));
    return ZNCFDataToByteArray(data.get());
}

// --- Profiles made with the engine itself, for fixtures ----------------------------

QByteArray saveProfile(cmsHPROFILE profile, const char *description)
{
    if (description) {
        cmsMLU *mlu = cmsMLUalloc(nullptr, 1);
        cmsMLUsetASCII(mlu, "en", "US", description);
        cmsWriteTag(profile, cmsSigProfileDescriptionTag, mlu);
        cmsMLUfree(mlu);
    }
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(qsizetype(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// Linear-light RGB with sRGB primaries: a profile none of the standard
// ones equals.
QByteArray linearRGBBytes(const char *description)
{
    const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve *linear = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve *curves[3] = {linear, linear, linear};
    cmsHPROFILE profile = cmsCreateRGBProfile(&d65, &primaries, curves);
    cmsFreeToneCurve(linear);
    return saveProfile(profile, description);
}

QByteArray linearGrayBytes(const char *description)
{
    cmsToneCurve *linear = cmsBuildGamma(nullptr, 1.0);
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), linear);
    cmsFreeToneCurve(linear);
    return saveProfile(profile, description);
}

// A naive printer profile: CMYK made from sRGB by grey-component
// replacement, on a yellowish paper (its media white point), so that
// paper simulation shows.
struct LabTransforms {
    cmsHTRANSFORM toLab;
    cmsHTRANSFORM fromLab;
};

int sampleCMYKToLab(const cmsUInt16Number in[], cmsUInt16Number out[], void *cargo)
{
    const auto *t = static_cast<const LabTransforms *>(cargo);
    const double c = in[0] / 65535.0, m = in[1] / 65535.0, y = in[2] / 65535.0, k = in[3] / 65535.0;
    const double rgb[3] = {(1 - c) * (1 - k), (1 - m) * (1 - k), (1 - y) * (1 - k)};
    cmsCIELab lab;
    cmsDoTransform(t->toLab, rgb, &lab, 1);
    cmsFloat2LabEncoded(out, &lab);
    return TRUE;
}

int sampleLabToCMYK(const cmsUInt16Number in[], cmsUInt16Number out[], void *cargo)
{
    const auto *t = static_cast<const LabTransforms *>(cargo);
    cmsCIELab lab;
    cmsLabEncoded2Float(&lab, in);
    double rgb[3];
    cmsDoTransform(t->fromLab, &lab, rgb, 1);
    for (double &v : rgb)
        v = std::clamp(v, 0.0, 1.0);
    const double k = 1 - std::max({rgb[0], rgb[1], rgb[2]});
    for (int i = 0; i < 3; ++i) {
        const double v = k < 1 ? (1 - rgb[i] - k) / (1 - k) : 0;
        out[i] = cmsUInt16Number(std::lround(std::clamp(v, 0.0, 1.0) * 65535));
    }
    out[3] = cmsUInt16Number(std::lround(k * 65535));
    return TRUE;
}

QByteArray cmykBytes(const char *description)
{
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    LabTransforms t{cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0),
                    cmsCreateTransform(lab, TYPE_Lab_DBL, srgb, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, 0)};

    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 4.3);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);

    cmsPipeline *aToB = cmsPipelineAlloc(nullptr, 4, 3);
    cmsStage *forward = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
    cmsStageSampleCLut16bit(forward, sampleCMYKToLab, &t, 0);
    cmsPipelineInsertStage(aToB, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
    cmsPipelineInsertStage(aToB, cmsAT_END, forward);
    cmsPipelineInsertStage(aToB, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsWriteTag(profile, cmsSigAToB0Tag, aToB);
    cmsPipelineFree(aToB);

    cmsPipeline *bToA = cmsPipelineAlloc(nullptr, 3, 4);
    cmsStage *backward = cmsStageAllocCLut16bit(nullptr, 17, 3, 4, nullptr);
    cmsStageSampleCLut16bit(backward, sampleLabToCMYK, &t, 0);
    cmsPipelineInsertStage(bToA, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsPipelineInsertStage(bToA, cmsAT_END, backward);
    cmsPipelineInsertStage(bToA, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
    cmsWriteTag(profile, cmsSigBToA0Tag, bToA);
    cmsPipelineFree(bToA);

    const cmsCIEXYZ paper = {0.86, 0.88, 0.62};
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, &paper);

    cmsDeleteTransform(t.toLab);
    cmsDeleteTransform(t.fromLab);
    cmsCloseProfile(srgb);
    cmsCloseProfile(lab);
    return saveProfile(profile, description);
}

Profile profileFromBytes(const QByteArray &bytes)
{
    Profile profile(ZNColorProfileCreate());
    CF<CFDataRef> data(ZNCFDataCreateFromByteArray(bytes));
    EXPECT_EQ(ZNColorProfileSetICCData(profile.get(), data.get()), 0);
    return profile;
}

QString description(const QByteArray &icc)
{
    cmsHPROFILE profile = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
    if (!profile)
        return {};
    wchar_t text[256] = {};
    cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", text, sizeof(text));
    cmsCloseProfile(profile);
    return QString::fromWCharArray(text);
}

double srgbEncode(double linear)
{
    return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

double srgbDecode(double encoded)
{
    return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

// --- Images -------------------------------------------------------------------

Image makeImage(const ZNRect &bounds, int depth, int model, bool alpha)
{
    const int planes = (model == kZNImageModelGray ? 1 : model == kZNImageModelCMYK ? 4 : 3) + (alpha ? 1 : 0);
    ZNImageRef image = nullptr;
    EXPECT_EQ(ZNImageCreateWithParams2(bounds, depth, planes, model, alpha ? 1 : 0, 0, &image), 0);
    return Image(image);
}

std::vector<uint8_t> bytesOf(ZNImageRef image)
{
    const size_t size = size_t(ZNImageGetRowBytes(image)) * size_t(ZNImageGetHeight(image));
    const auto *base = static_cast<const uint8_t *>(ZNImageLockBuffer(image));
    std::vector<uint8_t> bytes(base, base + size);
    ZNImageUnlockBuffer(image);
    return bytes;
}

void setBytes(ZNImageRef image, const std::vector<uint8_t> &bytes)
{
    auto *base = static_cast<uint8_t *>(ZNImageLockBuffer(image));
    std::memcpy(base, bytes.data(), bytes.size());
    ZNImageUnlockBuffer(image);
}

// Every sample a scrambled value over the whole range (saturated colours
// included), so that conversions meet all of the gamut.
void fillScrambled(ZNImageRef image)
{
    std::vector<uint8_t> bytes = bytesOf(image);
    uint32_t state = 12345;
    for (uint8_t &b : bytes) {
        state = state * 1664525u + 1013904223u;
        b = uint8_t(state >> 24);
    }
    setBytes(image, bytes);
}

uint32_t sampleAt(const std::vector<uint8_t> &bytes, int depth, size_t index)
{
    if (depth == 8)
        return bytes[index];
    uint16_t v;
    std::memcpy(&v, bytes.data() + index * 2, 2);
    return v;
}

} // namespace

// --- Initialising and standard profiles ------------------------------------------

TEST(ZNColorProfile, InitializeMayBeRepeatedAndMakesTheStandardProfiles)
{
    ASSERT_EQ(ZNColorProfileInitialize(nullptr), 0);
    EXPECT_EQ(ZNColorProfileInitialize(nullptr), 0);
    const Profile srgb = standard(kZNColorProfileStandardSRGB);
    ASSERT_TRUE(srgb);
    EXPECT_TRUE(ZNColorProfileValid(srgb.get()));
}

TEST(ZNColorProfile, StandardProfilesAreDescribedByTheirDisplayNames)
{
    struct Case {
        uint32_t code;
        CFStringRef displayName;  // null: checked against the profile's own
        cmsColorSpaceSignature space;
    };
    const Case cases[] = {
        {kZNColorProfileStandardSRGB, kZNColorProfileDisplayNameSRGB, cmsSigRgbData},
        {kZNColorProfileStandardAdobeRGB, kZNColorProfileDisplayNameAdobeRGB1998, cmsSigRgbData},
        {kZNColorProfileStandardProPhoto, kZNColorProfileDisplayNameProPhoto, cmsSigRgbData},
        {kZNColorProfileStandardProPhoto22, kZNColorProfileDisplayNameProPhoto22, cmsSigRgbData},
        {kZNColorProfileStandardDisplay, nullptr, cmsSigRgbData},
        {kZNColorProfileStandardGray, nullptr, cmsSigGrayData},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        const Profile profile = standard(c.code);
        ASSERT_TRUE(profile);
        EXPECT_EQ(ZNColorProfileGetStandard(profile.get()), c.code);
        const QString shown = takeString(ZNColorProfileGetDisplayNameCopy(profile.get()));
        EXPECT_FALSE(shown.isEmpty());
        if (c.displayName)
            EXPECT_EQ(shown, str(c.displayName));
        const QByteArray icc = iccOf(profile.get());
        EXPECT_EQ(description(icc), shown);
        cmsHPROFILE opened = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
        ASSERT_TRUE(opened);
        EXPECT_EQ(cmsGetColorSpace(opened), c.space);
        cmsCloseProfile(opened);
    }
    EXPECT_EQ(str(kZNColorProfileDisplayNameSRGB), QStringLiteral("sRGB IEC61966-2.1"));
}

// Codes of image metadata stand for two of the profiles; anything else
// unknown gives nothing.
TEST(ZNColorProfile, CreateStandardTakesCodesAndMetadataAliases)
{
    const std::pair<uint32_t, uint32_t> cases[] = {
        {kZNColorProfileStandardProPhoto, kZNColorProfileStandardProPhoto},
        {1, kZNColorProfileStandardSRGB},
        {2, kZNColorProfileStandardAdobeRGB},
        {0, 0},
        {3, 0},
        {0xFFFF, 0},
        {0x61626364, 0},  // 'abcd'
    };
    for (const auto &[code, expected] : cases) {
        SCOPED_TRACE(code);
        const Profile profile = standard(code);
        if (!expected) {
            EXPECT_FALSE(profile);
            continue;
        }
        ASSERT_TRUE(profile);
        EXPECT_EQ(ZNColorProfileGetStandard(profile.get()), expected);
    }
    EXPECT_EQ(ZNColorProfileGetStandard(nullptr), 0u);
}

// Converting single colours to sRGB against the published curves and
// primaries: grey shows each tone curve; Adobe RGB shares sRGB's red and
// blue primaries and white, so those stay put.
TEST(ZNColorProfile, StandardProfilesFollowTheirPublishedCurvesAndPrimaries)
{
    struct Case {
        uint32_t from;
        ZNVec3F in;
        ZNVec3F expected;
    };
    const auto grey = [](double linear) {
        const float v = float(srgbEncode(linear));
        return ZNVec3F{v, v, v};
    };
    const Case cases[] = {
        {kZNColorProfileStandardAdobeRGB, {0.5f, 0.5f, 0.5f}, grey(std::pow(0.5, 563.0 / 256.0))},
        {kZNColorProfileStandardProPhoto, {0.5f, 0.5f, 0.5f}, grey(std::pow(0.5, 1.8))},
        {kZNColorProfileStandardProPhoto22, {0.5f, 0.5f, 0.5f}, grey(std::pow(0.5, 2.2))},
        {kZNColorProfileStandardProPhoto22, {0.2f, 0.2f, 0.2f}, grey(std::pow(0.2, 2.2))},
        {kZNColorProfileStandardAdobeRGB, {1, 0, 0}, {1, 0, 0}},
        {kZNColorProfileStandardAdobeRGB, {0, 0, 1}, {0, 0, 1}},
        {kZNColorProfileStandardDisplay, {0.3f, 0.6f, 0.9f}, {0.3f, 0.6f, 0.9f}},
        {kZNColorProfileStandardSRGB, {0.1f, 0.7f, 0.4f}, {0.1f, 0.7f, 0.4f}},
    };
    const Profile srgb = standard(kZNColorProfileStandardSRGB);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " (" << c.in.x << ", " << c.in.y << ", " << c.in.z << ")");
        const Profile from = standard(c.from);
        ZNVec3F color = c.in;
        ASSERT_EQ(ZNColorProfileConvertColorZNVec3F(from.get(), srgb.get(), color), 0);
        EXPECT_NEAR(color.x, c.expected.x, 0.004);
        EXPECT_NEAR(color.y, c.expected.y, 0.004);
        EXPECT_NEAR(color.z, c.expected.z, 0.004);
    }
    ZNVec3F color{0.5f, 0.5f, 0.5f};
    const Profile gray = standard(kZNColorProfileStandardGray);
    EXPECT_EQ(ZNColorProfileConvertColorZNVec3F(gray.get(), srgb.get(), color), 1025);
    EXPECT_EQ(ZNColorProfileConvertColorZNVec3F(nullptr, srgb.get(), color), 1005);
}

// --- Finding profiles by name ----------------------------------------------------------

TEST(ZNColorProfile, NamesAndDisplayNamesFindStandardProfilesInAnyCase)
{
    const std::pair<QString, uint32_t> cases[] = {
        {str(kZNColorProfileNameSRGB), kZNColorProfileStandardSRGB},
        {str(kZNColorProfileNameAdobeRGB1998), kZNColorProfileStandardAdobeRGB},
        {str(kZNColorProfileNameProPhoto), kZNColorProfileStandardProPhoto},
        {str(kZNColorProfileNameProPhoto22), kZNColorProfileStandardProPhoto22},
        {str(kZNColorProfileDisplayNameSRGB), kZNColorProfileStandardSRGB},
        {str(kZNColorProfileDisplayNameAdobeRGB1998), kZNColorProfileStandardAdobeRGB},
        {str(kZNColorProfileDisplayNameProPhoto), kZNColorProfileStandardProPhoto},
        {str(kZNColorProfileDisplayNameProPhoto22), kZNColorProfileStandardProPhoto22},
        {str(kZNColorProfileNameSRGB).toUpper(), kZNColorProfileStandardSRGB},
        {str(kZNColorProfileDisplayNameSRGB).toLower(), kZNColorProfileStandardSRGB},
        {str(kZNColorProfileDisplayNameAdobeRGB1998).toUpper(), kZNColorProfileStandardAdobeRGB},
        {str(kZNColorProfileNameProPhoto22).toLower(), kZNColorProfileStandardProPhoto22},
    };
    for (const auto &[name, code] : cases) {
        SCOPED_TRACE(name.toStdString());
        const CF<CFStringRef> cfName = cfString(name);
        ZNColorProfileRef found = nullptr;
        ASSERT_EQ(ZNColorProfileCreateWithName(cfName.get(), &found), 0);
        const Profile profile(found);
        EXPECT_EQ(ZNColorProfileGetStandard(profile.get()), code);
        ZNColorProfileRef fromDisk = nullptr;
        ASSERT_EQ(ZNColorProfileCreateFromDisk(cfName.get(), &fromDisk), 0);
        EXPECT_EQ(ZNColorProfileGetStandard(Profile(fromDisk).get()), code);
    }
    // The stable name is what a profile gives back, whichever name found it.
    ZNColorProfileRef byDisplayName = nullptr;
    ASSERT_EQ(ZNColorProfileCreateWithName(CFSTR("adobe rgb (1998)"), &byDisplayName), 0);
    EXPECT_EQ(takeString(ZNColorProfileGetNameCopy(Profile(byDisplayName).get())), str(kZNColorProfileNameAdobeRGB1998));
}

TEST(ZNColorProfile, UnknownNamesAndMissingArguments)
{
    ZNColorProfileRef profile = nullptr;
    EXPECT_EQ(ZNColorProfileCreateWithName(CFSTR("No Such Profile"), &profile), 1016);
    EXPECT_EQ(profile, nullptr);
    EXPECT_EQ(ZNColorProfileCreateWithName(CFSTR(""), &profile), 1016);
    EXPECT_EQ(ZNColorProfileCreateWithName(CFSTR("sRGB"), nullptr), 1026);
    EXPECT_EQ(ZNColorProfileCreateFromDisk(CFSTR("No Such Profile"), &profile), 1002);
    EXPECT_EQ(profile, nullptr);
    EXPECT_EQ(ZNColorProfileCreateFromDisk(CFSTR("sRGB"), nullptr), 1026);
    EXPECT_EQ(ZNColorProfileGetDisplayNameCopy(nullptr), nullptr);
    EXPECT_EQ(ZNColorProfileGetNameCopy(nullptr), nullptr);
}

TEST(ZNColorProfile, DeviceNamedFallsBackToSRGB)
{
    const std::pair<CFStringRef, uint32_t> cases[] = {
        {nullptr, kZNColorProfileStandardSRGB},
        {CFSTR(""), kZNColorProfileStandardSRGB},
        {CFSTR("Unplugged Monitor"), kZNColorProfileStandardSRGB},
        {CFSTR("Adobe RGB (1998)"), kZNColorProfileStandardAdobeRGB},
        // A display shows RGB: the grey profile is no display profile.
        {CFSTR("Gray"), kZNColorProfileStandardSRGB},
    };
    for (const auto &[name, code] : cases) {
        SCOPED_TRACE(str(name).toStdString());
        const Profile profile(ZNColorProfileCreateDeviceNamed(name));
        ASSERT_TRUE(profile);
        EXPECT_EQ(ZNColorProfileGetStandard(profile.get()), code);
    }
}

// --- ICC data ------------------------------------------------------------------------

TEST(ZNColorProfile, BrokenICCDataIsRefusedAndChangesNothing)
{
    const QByteArray good = linearRGBBytes("Linear Test RGB");
    ASSERT_GT(good.size(), 400);
    QByteArray wrongSignature = good;
    wrongSignature[36] = 'x';
    const std::pair<const char *, QByteArray> cases[] = {
        {"empty", QByteArray()},
        {"shorter than a header", good.left(100)},
        {"header only", good.left(132)},
        {"half", good.left(good.size() / 2)},
        {"one byte short", good.left(good.size() - 1)},
        {"not a profile", QByteArray(4096, 'x')},
        {"wrong signature", wrongSignature},
    };
    const Profile profile = standard(kZNColorProfileStandardSRGB);
    const QByteArray before = iccOf(profile.get());
    for (const auto &[what, bytes] : cases) {
        SCOPED_TRACE(what);
        const CF<CFDataRef> data(ZNCFDataCreateFromByteArray(bytes));
        EXPECT_EQ(ZNColorProfileSetICCData(profile.get(), data.get()), 1002);
        EXPECT_EQ(ZNColorProfileGetStandard(profile.get()), kZNColorProfileStandardSRGB);
        EXPECT_EQ(iccOf(profile.get()), before);
    }
    EXPECT_EQ(ZNColorProfileSetICCData(profile.get(), nullptr), 1005);
    EXPECT_EQ(ZNColorProfileSetICCData(nullptr, nullptr), 1005);
}

TEST(ZNColorProfile, ICCDataReplacesAProfileButNotItsCopies)
{
    const Profile empty(ZNColorProfileCreate());
    EXPECT_FALSE(ZNColorProfileValid(empty.get()));
    EXPECT_EQ(ZNColorProfileCopyICCData(empty.get()), nullptr);

    const Profile profile = standard(kZNColorProfileStandardAdobeRGB);
    ZNColorProfileRef copied = nullptr;
    ASSERT_EQ(ZNColorProfileCreateCopy(profile.get(), &copied), 0);
    const Profile copy(copied);

    const QByteArray linear = linearRGBBytes("Linear Test RGB");
    const CF<CFDataRef> data(ZNCFDataCreateFromByteArray(linear));
    ASSERT_EQ(ZNColorProfileSetICCData(profile.get(), data.get()), 0);
    EXPECT_EQ(iccOf(profile.get()), linear);
    EXPECT_EQ(ZNColorProfileGetStandard(profile.get()), 0u);
    EXPECT_EQ(takeString(ZNColorProfileGetDisplayNameCopy(profile.get())), QStringLiteral("Linear Test RGB"));
    EXPECT_EQ(ZNColorProfileGetStandard(copy.get()), kZNColorProfileStandardAdobeRGB);

    // Retained handles are one profile.
    ZNColorProfileRef again = ZNColorProfileRetain(profile.get());
    EXPECT_EQ(again, profile.get());
    ZNColorProfileRelease(again);
    EXPECT_TRUE(ZNColorProfileValid(profile.get()));
}

TEST(ZNColorProfile, InfoRebuildsTheProfile)
{
    const QByteArray linear = linearRGBBytes("Linear Test RGB");
    struct Case {
        const char *what;
        Profile profile;
    };
    Case cases[] = {
        {"standard", standard(kZNColorProfileStandardProPhoto22)},
        {"ICC data", profileFromBytes(linear)},
        {"empty", Profile(ZNColorProfileCreate())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CFDictionaryRef info = nullptr;
        ASSERT_EQ(ZNColorProfileGetInfoCopy(c.profile.get(), &info), 0);
        const CF<CFDictionaryRef> owned(info);
        ZNColorProfileRef rebuilt = nullptr;
        ASSERT_EQ(ZNColorProfileCreateWithInfo(info, &rebuilt), 0);
        const Profile copy(rebuilt);
        EXPECT_EQ(ZNColorProfileGetStandard(copy.get()), ZNColorProfileGetStandard(c.profile.get()));
        EXPECT_EQ(iccOf(copy.get()), iccOf(c.profile.get()));
        EXPECT_EQ(ZNColorProfileValid(copy.get()), ZNColorProfileValid(c.profile.get()));
        EXPECT_EQ(takeString(ZNColorProfileGetNameCopy(copy.get())),
                  takeString(ZNColorProfileGetNameCopy(c.profile.get())));
        EXPECT_EQ(takeString(ZNColorProfileGetDisplayNameCopy(copy.get())),
                  takeString(ZNColorProfileGetDisplayNameCopy(c.profile.get())));
    }

    ZNColorProfileRef profile = nullptr;
    EXPECT_EQ(ZNColorProfileCreateWithInfo(nullptr, &profile), 1005);
    EXPECT_EQ(ZNColorProfileGetInfoCopy(nullptr, nullptr), 1026);
    CFDictionaryRef info = nullptr;
    EXPECT_EQ(ZNColorProfileGetInfoCopy(nullptr, &info), 1005);
}

// --- Converting images -------------------------------------------------------------

namespace {

struct RoundTripCase {
    int depth;
    int model;
    bool alpha;
};

std::ostream &operator<<(std::ostream &os, const RoundTripCase &c)
{
    return os << c.depth << "-bit " << (c.model == kZNImageModelGray ? "grey" : "RGB") << (c.alpha ? "+alpha" : "");
}

class ZNColorProfileRoundTrip : public testing::TestWithParam<RoundTripCase>
{
};

} // namespace

// sRGB to the working space and back, with the same bytes whatever the
// number of threads and transparency exactly as it was. Each leg agrees
// with the exact conversion of single colours. Sixteen bits come back
// within 64 everywhere; eight bits lose the fine steps of saturated colours
// in the larger working gamut (up to about 20 codes, whatever the engine),
// so only neutral colours are held to 1 there.
TEST_P(ZNColorProfileRoundTrip, ThroughTheWorkingSpace)
{
    const RoundTripCase c = GetParam();
    const bool gray = c.model == kZNImageModelGray;
    const Profile outer = standard(gray ? kZNColorProfileStandardGray : kZNColorProfileStandardSRGB);
    const Profile working = gray ? profileFromBytes(linearGrayBytes("Linear Gray"))
                                 : standard(kZNColorProfileStandardProPhoto22);
    // Bounds away from the origin, so that positions are taken relative to
    // them.
    const ZNRect bounds = ZNRectMake(-40, 25, 512, 256);
    const Image original = makeImage(bounds, c.depth, c.model, c.alpha);
    fillScrambled(original.get());
    const int planes = ZNImageGetNumPlanes(original.get());
    const int colorPlanes = planes - (c.alpha ? 1 : 0);
    const uint32_t maximum = c.depth == 8 ? 255 : 65535;
    // The first row: every level of grey.
    {
        std::vector<uint8_t> bytes = bytesOf(original.get());
        for (int x = 0; x < bounds.width; ++x)
            for (int p = 0; p < colorPlanes; ++p) {
                const uint32_t level = uint32_t(x) * maximum / uint32_t(bounds.width - 1);
                const size_t at = size_t(x * planes + p);
                if (c.depth == 8)
                    bytes[at] = uint8_t(level);
                else
                    std::memcpy(bytes.data() + at * 2, &level, 2);
            }
        setBytes(original.get(), bytes);
    }
    const std::vector<uint8_t> source = bytesOf(original.get());
    const size_t pixels = size_t(bounds.width) * size_t(bounds.height);

    std::vector<uint8_t> firstWorking;
    for (int threads : {1, 2, 3, 8, 0}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        const Image converted = makeImage(bounds, c.depth, c.model, c.alpha);
        ASSERT_EQ(ZNColorProfileConvertProfile2(outer.get(), working.get(), original.get(), converted.get(), bounds,
                                                threads, kZNColorProfileIntentDefault),
                  0);
        const std::vector<uint8_t> inWorking = bytesOf(converted.get());
        if (firstWorking.empty())
            firstWorking = inWorking;
        else
            EXPECT_EQ(inWorking, firstWorking);
        // Back in place.
        ASSERT_EQ(ZNColorProfileConvertProfile2(working.get(), outer.get(), converted.get(), converted.get(), bounds,
                                                threads, kZNColorProfileIntentDefault),
                  0);
        const std::vector<uint8_t> back = bytesOf(converted.get());
        uint32_t worst = 0;
        size_t alphaChanges = 0;
        for (size_t px = 0; px < pixels; ++px) {
            const bool neutralRow = px < size_t(bounds.width);
            for (int p = 0; p < planes; ++p) {
                const size_t i = px * size_t(planes) + size_t(p);
                const uint32_t a = sampleAt(source, c.depth, i);
                const uint32_t b = sampleAt(back, c.depth, i);
                if (p == colorPlanes)
                    alphaChanges += a != b || a != sampleAt(inWorking, c.depth, i);
                else if (c.depth == 16 || neutralRow)
                    worst = std::max(worst, a > b ? a - b : b - a);
            }
        }
        EXPECT_LE(worst, c.depth == 8 ? 1u : 64u);
        EXPECT_EQ(alphaChanges, 0u);
    }

    // Both legs against single-colour conversions, on a sample of pixels.
    if (gray)
        return;
    const Image back = makeImage(bounds, c.depth, c.model, c.alpha);
    setBytes(back.get(), firstWorking);
    ASSERT_EQ(ZNColorProfileConvertProfile2(working.get(), outer.get(), back.get(), back.get(), bounds, 0,
                                            kZNColorProfileIntentDefault),
              0);
    const std::vector<uint8_t> backBytes = bytesOf(back.get());
    const struct {
        const char *leg;
        ZNColorProfileRef from;
        ZNColorProfileRef to;
        const std::vector<uint8_t> &in;
        const std::vector<uint8_t> &out;
    } legs[] = {{"forward", outer.get(), working.get(), source, firstWorking},
                {"back", working.get(), outer.get(), firstWorking, backBytes}};
    const uint32_t legTolerance = c.depth == 8 ? 1 : 8;
    for (const auto &leg : legs) {
        uint32_t worst = 0;
        for (size_t px = 0; px < pixels; px += 7) {
            const size_t i = px * size_t(planes);
            ZNVec3F color{float(sampleAt(leg.in, c.depth, i)) / float(maximum),
                          float(sampleAt(leg.in, c.depth, i + 1)) / float(maximum),
                          float(sampleAt(leg.in, c.depth, i + 2)) / float(maximum)};
            ASSERT_EQ(ZNColorProfileConvertColorZNVec3F(leg.from, leg.to, color), 0);
            const float expected[3] = {color.x, color.y, color.z};
            for (int p = 0; p < 3; ++p) {
                const auto e = uint32_t(std::lround(expected[p] * float(maximum)));
                const uint32_t got = sampleAt(leg.out, c.depth, i + size_t(p));
                worst = std::max(worst, got > e ? got - e : e - got);
            }
        }
        EXPECT_LE(worst, legTolerance) << leg.leg;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ZNColorProfileRoundTrip,
                         testing::Values(RoundTripCase{8, kZNImageModelRGB, false},
                                         RoundTripCase{8, kZNImageModelRGB, true},
                                         RoundTripCase{16, kZNImageModelRGB, false},
                                         RoundTripCase{16, kZNImageModelRGB, true},
                                         RoundTripCase{16, kZNImageModelGray, true}));

// Sixteen-bit conversions between RGB working and output spaces follow the
// exact curves at every code, the deepest shadows included, where the
// curves rise most steeply (a pure 2.2 gamma infinitely so).
TEST(ZNColorProfile, SixteenBitGreyRampsFollowTheExactCurves)
{
    const struct {
        uint32_t from;
        uint32_t to;
        double (*expected)(double);
    } cases[] = {
        {kZNColorProfileStandardSRGB, kZNColorProfileStandardProPhoto22,
         [](double v) { return std::pow(srgbDecode(v), 1.0 / 2.2); }},
        {kZNColorProfileStandardProPhoto22, kZNColorProfileStandardSRGB,
         [](double v) { return srgbEncode(std::pow(v, 2.2)); }},
        {kZNColorProfileStandardSRGB, kZNColorProfileStandardAdobeRGB,
         [](double v) { return std::pow(srgbDecode(v), 256.0 / 563.0); }},
    };
    const ZNRect bounds = ZNRectMake(0, 0, 256, 256);
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.from << " -> " << c.to);
        const Image image = makeImage(bounds, 16, kZNImageModelRGB, false);
        std::vector<uint8_t> bytes = bytesOf(image.get());
        for (uint32_t v = 0; v < 65536; ++v)
            for (int p = 0; p < 3; ++p) {
                const auto code = uint16_t(v);
                std::memcpy(bytes.data() + (size_t(v) * 3 + size_t(p)) * 2, &code, 2);
            }
        setBytes(image.get(), bytes);
        ASSERT_EQ(ZNColorProfileConvertProfile2(standard(c.from).get(), standard(c.to).get(), image.get(), image.get(),
                                                bounds, 0, kZNColorProfileIntentDefault),
                  0);
        const std::vector<uint8_t> out = bytesOf(image.get());
        uint32_t worst = 0;
        uint32_t worstAt = 0;
        for (uint32_t v = 0; v < 65536; ++v) {
            const auto expected = uint32_t(std::lround(std::clamp(c.expected(v / 65535.0), 0.0, 1.0) * 65535.0));
            for (int p = 0; p < 3; ++p) {
                const uint32_t got = sampleAt(out, 16, size_t(v) * 3 + size_t(p));
                const uint32_t error = got > expected ? got - expected : expected - got;
                if (error > worst) {
                    worst = error;
                    worstAt = v;
                }
            }
        }
        EXPECT_LE(worst, 4u) << "at code " << worstAt;
    }
}

// Grey through a linear grey profile: the sRGB curve decoded, and only the
// rectangle asked for changes.
TEST(ZNColorProfile, ConvertsOnlyTheRectangleOfGreyImages)
{
    const Profile gray = standard(kZNColorProfileStandardGray);
    const Profile linear = profileFromBytes(linearGrayBytes("Linear Gray"));
    const ZNRect bounds = ZNRectMake(10, 20, 256, 4);
    const Image image = makeImage(bounds, 8, kZNImageModelGray, true);
    std::vector<uint8_t> bytes = bytesOf(image.get());
    for (size_t i = 0; i < bytes.size(); i += 2) {
        bytes[i] = uint8_t((i / 2) % 256);  // the value is the column
        bytes[i + 1] = uint8_t(255 - (i / 2) % 256);
    }
    setBytes(image.get(), bytes);
    const ZNRect rect = ZNRectMake(10, 21, 256, 2);  // rows 1 and 2 of 4
    ASSERT_EQ(ZNColorProfileConvertProfile(gray.get(), linear.get(), image.get(), image.get(), rect,
                                           kZNColorProfileIntentRelative),
              0);
    const std::vector<uint8_t> after = bytesOf(image.get());
    const int64_t rowBytes = ZNImageGetRowBytes(image.get());
    for (int row = 0; row < 4; ++row) {
        const bool inside = row == 1 || row == 2;
        for (int x = 0; x < 256; ++x) {
            const size_t at = size_t(row * rowBytes + x * 2);
            const int expected = inside ? int(std::lround(srgbDecode(x / 255.0) * 255)) : x;
            ASSERT_NEAR(after[at], expected, 1) << "row " << row << " column " << x;
            ASSERT_EQ(after[at + 1], bytes[at + 1]) << "row " << row << " column " << x;
        }
    }
}

TEST(ZNColorProfile, ApplyToImageConvertsTheWholeImageToSRGB)
{
    const Profile working = standard(kZNColorProfileStandardProPhoto22);
    const Profile srgb = standard(kZNColorProfileStandardSRGB);
    const ZNRect bounds = ZNRectMake(3, 4, 40, 30);
    const Image image = makeImage(bounds, 16, kZNImageModelRGB, false);
    fillScrambled(image.get());
    const Image expected = makeImage(bounds, 16, kZNImageModelRGB, false);
    ASSERT_EQ(ZNColorProfileConvertProfile2(working.get(), srgb.get(), image.get(), expected.get(), bounds, 1,
                                            kZNColorProfileIntentDefault),
              0);
    ASSERT_EQ(ZNColorProfileApplyToImage(working.get(), image.get()), 0);
    EXPECT_EQ(bytesOf(image.get()), bytesOf(expected.get()));
}

namespace {

class ZNColorProfileConvertErrors : public testing::Test
{
protected:
    const ZNRect bounds = ZNRectMake(0, 0, 64, 32);
    const Profile srgb = standard(kZNColorProfileStandardSRGB);
    const Profile working = standard(kZNColorProfileStandardProPhoto22);
    const Profile gray = standard(kZNColorProfileStandardGray);
    const Profile cmyk = profileFromBytes(cmykBytes("Test Press"));
    const Profile empty{ZNColorProfileCreate()};
    const Image rgb8 = makeImage(bounds, 8, kZNImageModelRGB, false);
    const Image rgb8b = makeImage(bounds, 8, kZNImageModelRGB, false);
    const Image rgba8 = makeImage(bounds, 8, kZNImageModelRGB, true);
    const Image rgb16 = makeImage(bounds, 16, kZNImageModelRGB, false);
    const Image gray8 = makeImage(bounds, 8, kZNImageModelGray, false);
    const Image cmyk8 = makeImage(bounds, 8, kZNImageModelCMYK, false);
    const Image rgb32 = makeImage(bounds, 32, kZNImageModelRGB, false);
    const Image smaller = makeImage(ZNRectMake(0, 0, 32, 32), 8, kZNImageModelRGB, false);
};

} // namespace

TEST_F(ZNColorProfileConvertErrors, BadArgumentsLeaveTheTargetAlone)
{
    struct Case {
        const char *what;
        ZNColorProfileRef from;
        ZNColorProfileRef to;
        ZNImageRef source;
        ZNImageRef target;
        ZNRect rect;
        int intent;
        int expected;
    };
    const ZNRect all = bounds;
    const Case cases[] = {
        {"null source profile", nullptr, working.get(), rgb8.get(), rgb8b.get(), all, 0, 1005},
        {"null target profile", srgb.get(), nullptr, rgb8.get(), rgb8b.get(), all, 0, 1005},
        {"null source", srgb.get(), working.get(), nullptr, rgb8b.get(), all, 0, 1005},
        {"null target", srgb.get(), working.get(), rgb8.get(), nullptr, all, 0, 1005},
        {"empty rect", srgb.get(), working.get(), rgb8.get(), rgb8b.get(), ZNRectMake(0, 0, 0, 10), 0, 1005},
        {"rect past the edge", srgb.get(), working.get(), rgb8.get(), rgb8b.get(), ZNRectMake(60, 0, 10, 10), 0, 1005},
        {"rect outside", srgb.get(), working.get(), rgb8.get(), rgb8b.get(), ZNRectMake(-20, -20, 5, 5), 0, 1005},
        {"rect outside the target", srgb.get(), working.get(), rgb8.get(), smaller.get(), ZNRectMake(40, 0, 8, 8), 0,
         1005},
        {"depths differ", srgb.get(), working.get(), rgb8.get(), rgb16.get(), all, 0, 1005},
        {"transparency differs", srgb.get(), working.get(), rgb8.get(), rgba8.get(), all, 0, 1005},
        {"unknown intent", srgb.get(), working.get(), rgb8.get(), rgb8b.get(), all, 9, 1005},
        {"empty profile", empty.get(), working.get(), rgb8.get(), rgb8b.get(), all, 0, 1005},
        {"CMYK image", cmyk.get(), cmyk.get(), cmyk8.get(), cmyk8.get(), all, 0, 1025},
        {"float image", srgb.get(), working.get(), rgb32.get(), rgb32.get(), all, 0, 1025},
        {"CMYK profile on RGB", cmyk.get(), srgb.get(), rgb8.get(), rgb8b.get(), all, 0, 1002},
        {"grey profile on RGB", srgb.get(), gray.get(), rgb8.get(), rgb8b.get(), all, 0, 1002},
    };
    fillScrambled(rgb8.get());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ZNImageFill(c.target ? c.target : rgb8b.get(), 0.25);
        const std::vector<uint8_t> before = c.target ? bytesOf(c.target) : std::vector<uint8_t>();
        EXPECT_EQ(ZNColorProfileConvertProfile2(c.from, c.to, c.source, c.target, c.rect, 2, c.intent), c.expected);
        if (c.target)
            EXPECT_EQ(bytesOf(c.target), before);
    }
}

// A failed check is what makes quick export fall back to another profile.
TEST_F(ZNColorProfileConvertErrors, ValidColorTransformNeedsProfilesOfTheImagesModel)
{
    struct Case {
        const char *what;
        ZNColorProfileRef from;
        ZNColorProfileRef to;
        ZNImageRef image;
        bool expected;
    };
    const Case cases[] = {
        {"RGB to RGB", srgb.get(), working.get(), rgb16.get(), true},
        {"grey to grey", gray.get(), gray.get(), gray8.get(), true},
        {"CMYK profile, RGB image", srgb.get(), cmyk.get(), rgb8.get(), false},
        {"grey profile, RGB image", gray.get(), srgb.get(), rgba8.get(), false},
        {"RGB profile, grey image", srgb.get(), working.get(), gray8.get(), false},
        {"empty profile", empty.get(), srgb.get(), rgb8.get(), false},
        {"no image", srgb.get(), working.get(), nullptr, false},
        {"no profile", nullptr, working.get(), rgb8.get(), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZNColorProfileValidColorTransform(c.from, c.to, c.image), c.expected) << c.what;
}

// --- Soft proofing ---------------------------------------------------------------------

namespace {

ZNVec3F cubeAt(CFDataRef cube, int size, int r, int g, int b)
{
    const auto *values = reinterpret_cast<const float *>(CFDataGetBytePtr(cube));
    const size_t at = (size_t(b) * size * size + size_t(g) * size + size_t(r)) * 3;
    return ZNVec3F{values[at], values[at + 1], values[at + 2]};
}

bool isAlarmGrey(const ZNVec3F &v)
{
    return std::abs(v.x - 0.5f) < 0.01f && std::abs(v.y - 0.5f) < 0.01f && std::abs(v.z - 0.5f) < 0.01f;
}

} // namespace

TEST(ZNColorProfile, SoftProofCubeIsLaidOutRedFastest)
{
    const Profile srgb = standard(kZNColorProfileStandardSRGB);
    CFDataRef made = nullptr;
    const int size = 5;
    ASSERT_EQ(ZNColorProfileCreateRGBColorCubeSoftProof(srgb.get(), srgb.get(), kZNColorProfileIntentDefault, nullptr,
                                                        2, false, false, size, &made),
              0);
    const CF<CFDataRef> cube(made);
    ASSERT_EQ(CFDataGetLength(cube.get()), CFIndex(size * size * size * 3 * sizeof(float)));
    for (int b = 0; b < size; ++b)
        for (int g = 0; g < size; ++g)
            for (int r = 0; r < size; ++r) {
                const ZNVec3F v = cubeAt(cube.get(), size, r, g, b);
                ASSERT_NEAR(v.x, r / 4.0f, 0.004f) << r << g << b;
                ASSERT_NEAR(v.y, g / 4.0f, 0.004f) << r << g << b;
                ASSERT_NEAR(v.z, b / 4.0f, 0.004f) << r << g << b;
            }

    CFDataRef none = nullptr;
    EXPECT_EQ(ZNColorProfileCreateRGBColorCubeSoftProof(srgb.get(), srgb.get(), 0, nullptr, 2, false, false, 1, &none),
              1005);
    EXPECT_EQ(ZNColorProfileCreateRGBColorCubeSoftProof(nullptr, srgb.get(), 0, nullptr, 2, false, false, 5, &none),
              1005);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(ZNColorProfileCreateRGBColorCubeSoftProof(srgb.get(), srgb.get(), 0, nullptr, 2, false, false, 5, nullptr),
              1026);
}

// The working space's pure green lies outside both proof devices' gamuts:
// with the gamut check it turns grey, white never does.
TEST(ZNColorProfile, GamutCheckGreysColoursTheProofCannotShow)
{
    const Profile working = standard(kZNColorProfileStandardProPhoto22);
    const std::pair<const char *, Profile> proofs[] = {
        {"sRGB", standard(kZNColorProfileStandardSRGB)},
        {"CMYK", profileFromBytes(cmykBytes("Test Press"))},
    };
    for (const auto &[what, proof] : proofs) {
        for (bool gamutCheck : {false, true}) {
            SCOPED_TRACE(testing::Message() << what << (gamutCheck ? " with" : " without") << " gamut check");
            CFDataRef made = nullptr;
            ASSERT_EQ(ZNColorProfileCreateRGBColorCubeSoftProof(working.get(), proof.get(),
                                                                kZNColorProfileIntentRelative, nullptr, 2,
                                                                gamutCheck, false, 3, &made),
                      0);
            const CF<CFDataRef> cube(made);
            const ZNVec3F green = cubeAt(cube.get(), 3, 0, 2, 0);
            const ZNVec3F white = cubeAt(cube.get(), 3, 2, 2, 2);
            EXPECT_EQ(isAlarmGrey(green), gamutCheck) << green.x << " " << green.y << " " << green.z;
            EXPECT_GT(white.x, 0.97f);
            EXPECT_GT(white.z, 0.97f);
        }
    }
}

// Simulating paper and ink shows the proof's yellowish paper instead of
// mapping it to the display's white.
TEST(ZNColorProfile, SoftProofSimulatesPaper)
{
    const Profile srgb = standard(kZNColorProfileStandardSRGB);
    const Profile press = profileFromBytes(cmykBytes("Test Press"));
    ZNVec3F plain{1, 1, 1};
    ASSERT_EQ(ZNColorProfileConvertColorSoftProofZNVec3F(srgb.get(), press.get(), kZNColorProfileIntentRelative,
                                                         nullptr, false, plain),
              0);
    EXPECT_GT(plain.x, 0.97f);
    EXPECT_GT(plain.z, 0.97f);
    ZNVec3F paper{1, 1, 1};
    ASSERT_EQ(ZNColorProfileConvertColorSoftProofZNVec3F(srgb.get(), press.get(), kZNColorProfileIntentRelative,
                                                         srgb.get(), true, paper),
              0);
    EXPECT_LT(paper.z, 0.9f);
    EXPECT_LT(paper.z, paper.x - 0.05f);

    ZNVec3F color{0.5f, 0.5f, 0.5f};
    EXPECT_EQ(ZNColorProfileConvertColorSoftProofZNVec3F(srgb.get(), nullptr, 0, nullptr, false, color), 1005);
}

// --- Installed profiles ------------------------------------------------------------

namespace {

// Profile files in the user's folder and the product's; both are emptied
// before and after each test (HOME is the test program's own).
class ZNColorProfileFolders : public testing::Test
{
protected:
    void SetUp() override
    {
        userFolder = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/icc");
        ASSERT_FALSE(qEnvironmentVariable("XDG_DATA_HOME").isEmpty());
        product = ZNProductGetProductByName(kZNProductHushline);
        ASSERT_TRUE(product);
        CFURLRef url = nullptr;
        ASSERT_EQ(ZNProductGetSupportURLCopy(product, 1, kZNProductSupportNone, kZNColorProfileSubFolder, false, &url),
                  0);
        CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
        productFolder = takeString(path);
        CFRelease(url);
        clear();
    }

    void TearDown() override
    {
        clear();
        ZNColorProfileInitialize(nullptr);
    }

    void clear()
    {
        QDir(userFolder).removeRecursively();
        QDir(productFolder).removeRecursively();
    }

    static QString write(const QString &folder, const QString &name, const QByteArray &bytes)
    {
        EXPECT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Display names and paths of the descriptors from our two folders, in
    // order (the machine's own folder may hold more).
    QStringList ours(CFArrayRef descs) const
    {
        QStringList names;
        for (CFIndex i = 0; i < CFArrayGetCount(descs); ++i) {
            auto desc = static_cast<ZNColorProfileDescRef>(CFArrayGetValueAtIndex(descs, i));
            const QString path = str(ZNColorProfileGetPathFromDesc(desc));
            if (path.startsWith(userFolder) || path.startsWith(productFolder))
                names.append(str(ZNColorProfileDescGetDisplayName(desc)) + QStringLiteral(" @ ")
                             + QFileInfo(path).absolutePath());
        }
        return names;
    }

    QString userFolder;
    QString productFolder;
    ZNProductRef product = nullptr;
    QTemporaryDir elsewhere;
};

} // namespace

TEST_F(ZNColorProfileFolders, NamesFindFilesByFileNameOrDescriptionInAnyCase)
{
    const QByteArray bytes = linearRGBBytes("Studio Monitor Calibrated");
    write(userFolder, QStringLiteral("Studio Monitor.icc"), bytes);
    // A file may not take a standard profile's name.
    write(userFolder, QStringLiteral("sRGB.icc"), linearRGBBytes("Impostor"));
    const std::pair<const char *, int> cases[] = {
        {"Studio Monitor", 0},
        {"studio monitor", 0},
        {"STUDIO MONITOR.ICC", 0},
        {"studio monitor calibrated", 0},
        {"Studio", 1016},
        {"Studio Monitor.icm", 1016},
    };
    for (const auto &[name, expected] : cases) {
        SCOPED_TRACE(name);
        ZNColorProfileRef found = nullptr;
        ASSERT_EQ(ZNColorProfileCreateWithName(cfString(QString::fromUtf8(name)).get(), &found), expected);
        if (expected)
            continue;
        const Profile profile(found);
        EXPECT_EQ(iccOf(profile.get()), bytes);
        EXPECT_EQ(ZNColorProfileGetStandard(profile.get()), 0u);
        EXPECT_EQ(takeString(ZNColorProfileGetNameCopy(profile.get())), QStringLiteral("Studio Monitor"));
        EXPECT_EQ(takeString(ZNColorProfileGetDisplayNameCopy(profile.get())),
                  QStringLiteral("Studio Monitor Calibrated"));
    }
    const Profile display(ZNColorProfileCreateDeviceNamed(CFSTR("studio monitor calibrated")));
    EXPECT_EQ(iccOf(display.get()), bytes);

    ZNColorProfileRef standardOne = nullptr;
    ASSERT_EQ(ZNColorProfileCreateWithName(CFSTR("srgb"), &standardOne), 0);
    EXPECT_EQ(ZNColorProfileGetStandard(Profile(standardOne).get()), kZNColorProfileStandardSRGB);
}

TEST_F(ZNColorProfileFolders, TheProductFolderCountsOnlyForTheInitialisedProduct)
{
    write(productFolder, QStringLiteral("Proof Paper.icc"), linearRGBBytes("Proof Paper"));
    ZNColorProfileRef found = nullptr;
    EXPECT_EQ(ZNColorProfileCreateWithName(CFSTR("proof paper"), &found), 1016);

    ASSERT_EQ(ZNColorProfileInitialize(product), 0);
    ASSERT_EQ(ZNColorProfileCreateWithName(CFSTR("proof paper"), &found), 0);
    EXPECT_EQ(takeString(ZNColorProfileGetDisplayNameCopy(Profile(found).get())), QStringLiteral("Proof Paper"));

    ASSERT_EQ(ZNColorProfileInitialize(nullptr), 0);
    EXPECT_EQ(ZNColorProfileCreateWithName(CFSTR("proof paper"), &found), 1016);
}

TEST_F(ZNColorProfileFolders, ListsSortFilesAfterTheStandardProfilesEachNameOnce)
{
    ASSERT_EQ(ZNColorProfileInitialize(product), 0);
    write(userFolder, QStringLiteral("zeta.icc"), linearRGBBytes("Zeta RGB"));
    write(userFolder, QStringLiteral("alpha.ICM"), linearGrayBytes("alpha grey"));
    write(userFolder, QStringLiteral("press.icc"), cmykBytes("Press Coated"));
    write(userFolder, QStringLiteral("broken.icc"), linearRGBBytes("Broken").left(300));
    write(userFolder, QStringLiteral("notes.txt"), linearRGBBytes("Not Listed"));
    write(userFolder, QStringLiteral("again.icc"), linearRGBBytes("sRGB IEC61966-2.1"));
    write(productFolder, QStringLiteral("zeta.icc"), linearRGBBytes("Zeta RGB"));
    write(productFolder, QStringLiteral("Middle.icc"), linearRGBBytes("Middle RGB"));

    CFArrayRef made = nullptr;
    ASSERT_EQ(ZNColorProfileGetICCProfilesCopy(&made), 0);
    const CF<CFArrayRef> icc(made);
    const QStringList standardNames{str(kZNColorProfileDisplayNameSRGB), str(kZNColorProfileDisplayNameAdobeRGB1998),
                                    str(kZNColorProfileDisplayNameProPhoto),
                                    str(kZNColorProfileDisplayNameProPhoto22)};
    ASSERT_GE(CFArrayGetCount(icc.get()), standardNames.size());
    for (qsizetype i = 0; i < standardNames.size(); ++i) {
        auto desc = static_cast<ZNColorProfileDescRef>(CFArrayGetValueAtIndex(icc.get(), CFIndex(i)));
        EXPECT_EQ(str(ZNColorProfileDescGetDisplayName(desc)), standardNames[i]);
        EXPECT_EQ(str(ZNColorProfileGetPathFromDesc(desc)), QString());
        EXPECT_EQ(ZNColorProfileDescGetType(desc), kZNColorProfileTypeRGB);
    }
    int sRGBEntries = 0;
    for (CFIndex i = 0; i < CFArrayGetCount(icc.get()); ++i)
        sRGBEntries += str(ZNColorProfileDescGetDisplayName(static_cast<ZNColorProfileDescRef>(
                           CFArrayGetValueAtIndex(icc.get(), i))))
                       == str(kZNColorProfileDisplayNameSRGB);
    EXPECT_EQ(sRGBEntries, 1);
    EXPECT_EQ(ours(icc.get()), QStringList({QStringLiteral("alpha grey @ ") + userFolder,
                                            QStringLiteral("Middle RGB @ ") + productFolder,
                                            QStringLiteral("Zeta RGB @ ") + userFolder}));

    ASSERT_EQ(ZNColorProfileGetPrinterProfilesCopy(&made), 0);
    const CF<CFArrayRef> printers(made);
    EXPECT_EQ(ours(printers.get()), QStringList({QStringLiteral("Press Coated @ ") + userFolder}));
    for (CFIndex i = 0; i < CFArrayGetCount(printers.get()); ++i) {
        auto desc = static_cast<ZNColorProfileDescRef>(CFArrayGetValueAtIndex(printers.get(), i));
        if (str(ZNColorProfileDescGetDisplayName(desc)) == QLatin1String("Press Coated"))
            EXPECT_EQ(ZNColorProfileDescGetType(desc), kZNColorProfileTypeCMYK);
    }
    EXPECT_EQ(ZNColorProfileGetICCProfilesCopy(nullptr), 1026);
}

TEST_F(ZNColorProfileFolders, UserColorProfileValidAcceptsReadableRGBProfiles)
{
    const QString folder = elsewhere.path();
    const std::pair<QString, bool> cases[] = {
        {write(folder, QStringLiteral("rgb.icc"), linearRGBBytes("RGB")), true},
        {write(folder, QStringLiteral("gray.icc"), linearGrayBytes("Gray")), false},
        {write(folder, QStringLiteral("cmyk.icc"), cmykBytes("CMYK")), false},
        {write(folder, QStringLiteral("cut.icc"), linearRGBBytes("Cut").left(200)), false},
        {write(folder, QStringLiteral("text.icc"), QByteArray("not a profile")), false},
    };
    for (const auto &[path, expected] : cases) {
        SCOPED_TRACE(path.toStdString());
        bool valid = !expected;
        EXPECT_EQ(ZNColorProfileUserColorProfileValid(fileURL(path).get(), &valid), 0);
        EXPECT_EQ(valid, expected);
    }
    bool valid = true;
    EXPECT_EQ(ZNColorProfileUserColorProfileValid(fileURL(folder + QStringLiteral("/missing.icc")).get(), &valid),
              1059);
    EXPECT_FALSE(valid);
    EXPECT_EQ(ZNColorProfileUserColorProfileValid(nullptr, &valid), 1005);
}

TEST_F(ZNColorProfileFolders, ImportCopiesIntoTheUserFolderWithoutOverwriting)
{
    const QString folder = elsewhere.path();
    const QByteArray first = linearRGBBytes("Camera One");
    const QByteArray second = linearRGBBytes("Camera Two");
    const QByteArray third = linearRGBBytes("Camera Three");
    struct Case {
        QByteArray bytes;
        QString expectedFile;
    };
    const Case cases[] = {
        {first, QStringLiteral("Camera.icc")},
        {first, QStringLiteral("Camera.icc")},  // the same profile again: nothing new
        {second, QStringLiteral("Camera 2.icc")},
        {third, QStringLiteral("Camera 3.icc")},
        {second, QStringLiteral("Camera 2.icc")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expectedFile.toStdString());
        const QString source = write(folder, QStringLiteral("Camera.icc"), c.bytes);
        ZNColorProfileDescRef desc = nullptr;
        ASSERT_EQ(ZNColorProfileImportUserColorProfile(fileURL(source).get(), &desc), 0);
        const QString path = str(ZNColorProfileGetPathFromDesc(desc));
        EXPECT_EQ(path, userFolder + QLatin1Char('/') + c.expectedFile);
        EXPECT_EQ(str(ZNColorProfileDescGetDisplayName(desc)), description(c.bytes));
        EXPECT_EQ(ZNColorProfileDescGetType(desc), kZNColorProfileTypeRGB);
        ZNColorProfileDescRelease(desc);
        EXPECT_EQ(read(path), c.bytes);
    }
    EXPECT_EQ(QDir(userFolder).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(read(userFolder + QStringLiteral("/Camera.icc")), first);

    // The imported profile is then found by its name.
    ZNColorProfileRef found = nullptr;
    ASSERT_EQ(ZNColorProfileCreateWithName(CFSTR("camera 2"), &found), 0);
    EXPECT_EQ(iccOf(Profile(found).get()), second);
}

TEST_F(ZNColorProfileFolders, ImportRefusesWhatIsNoRGBProfile)
{
    const QString folder = elsewhere.path();
    const std::pair<QString, int> cases[] = {
        {write(folder, QStringLiteral("press.icc"), cmykBytes("Press")), 1025},
        {write(folder, QStringLiteral("gray.icc"), linearGrayBytes("Gray")), 1025},
        {write(folder, QStringLiteral("cut.icc"), linearRGBBytes("Cut").left(250)), 1002},
        {folder + QStringLiteral("/missing.icc"), 1059},
    };
    for (const auto &[path, expected] : cases) {
        SCOPED_TRACE(path.toStdString());
        ZNColorProfileDescRef desc = reinterpret_cast<ZNColorProfileDescRef>(1);
        EXPECT_EQ(ZNColorProfileImportUserColorProfile(fileURL(path).get(), &desc), expected);
        EXPECT_EQ(desc, nullptr);
    }
    EXPECT_EQ(ZNColorProfileImportUserColorProfile(nullptr, nullptr), 1005);
    EXPECT_TRUE(QDir(userFolder).entryList(QDir::Files).isEmpty());
}
