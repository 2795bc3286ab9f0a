#include "platform/core/ZNColorProfile.h"
#include "platform/core/CBaseCore.h"

#include "platform/core/ZNImage.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNParallel.h"
#include "platform/core/ZNProduct.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"

#include <QtCore/QByteArray>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QString>

#include <lcms2.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <type_traits>
#include <vector>

const CFStringRef kZNColorProfileNameSRGB = CFSTR("sRGB");
const CFStringRef kZNColorProfileNameAdobeRGB1998 = CFSTR("AdobeRGB1998");
const CFStringRef kZNColorProfileNameProPhoto = CFSTR("ProPhotoRGB");
const CFStringRef kZNColorProfileNameProPhoto22 = CFSTR("ProPhotoRGB22");
const CFStringRef kZNColorProfileDisplayNameSRGB = CFSTR("sRGB IEC61966-2.1");
const CFStringRef kZNColorProfileDisplayNameAdobeRGB1998 = CFSTR("Adobe RGB (1998)");
const CFStringRef kZNColorProfileDisplayNameProPhoto = CFSTR("ProPhoto RGB");
const CFStringRef kZNColorProfileDisplayNameProPhoto22 = CFSTR("ProPhoto RGB (Gamma 2.2)");
const CFStringRef kZNColorProfileDisplayNameITUR_2100_PQ = CFSTR("ITU-R BT.2100 PQ");
const CFStringRef kZNColorProfileSubFolder = CFSTR("ColorProfiles");

double ZNMatrix3Determinant(const double m[3][3])
{
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
        + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

void ZNMatrix3InvertUnchecked(const double m[3][3], double out[3][3])
{
    const double det = ZNMatrix3Determinant(m);
    out[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    out[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    out[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    out[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    out[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    out[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    out[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    out[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    out[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
}

bool ZNMatrix3Invert(const double m[3][3], double out[3][3])
{
    if (std::abs(ZNMatrix3Determinant(m)) < 1e-12)
        return false;
    ZNMatrix3InvertUnchecked(m, out);
    return true;
}

void ZNMatrix3Multiply(const double a[3][3], const double b[3][3], double out[3][3])
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
}

namespace {

// --- Little CMS context and its errors ---------------------------------------

// Errors the engine reports while this thread works; a caller compares the
// count before and after a call. The engine reports from the thread that
// called it, so one thread's errors never land on another's call.
thread_local uint32_t tEngineErrors = 0;

void onEngineError(cmsContext, cmsUInt32Number code, const char *text)
{
    ++tEngineErrors;
    ZNLogWithParams(4, "colour", int(code), "%s", text ? text : "");
}

class EngineErrorWatch
{
public:
    EngineErrorWatch()
        : mStart(tEngineErrors)
    {
    }
    bool raised() const { return tEngineErrors != mStart; }

private:
    uint32_t mStart;
};

// One context for everything this library does with the engine, so that
// its error handler and alarm colour never affect other users of the
// engine in the process. Kept for the process's life.
cmsContext engine()
{
    static const cmsContext context = [] {
        cmsContext c = cmsCreateContext(nullptr, nullptr);
        cmsSetLogErrorHandlerTHR(c, onEngineError);
        // Colours a gamut check rejects come out mid grey.
        cmsUInt16Number alarm[cmsMAXCHANNELS];
        std::fill(std::begin(alarm), std::end(alarm), cmsUInt16Number(0x8000));
        cmsSetAlarmCodesTHR(c, alarm);
        return c;
    }();
    return context;
}

struct ProfileCloser {
    void operator()(void *profile) const
    {
        if (profile)
            cmsCloseProfile(profile);
    }
};
using ProfileHandle = std::unique_ptr<void, ProfileCloser>;

// --- Profile contents ---------------------------------------------------------

// What a profile handle holds. Immutable once made, so conversions can
// read it while another thread replaces a handle's data.
struct ProfileData {
    uint32_t standard = 0;
    QByteArray icc;
    QByteArray identity;  // digest of icc: equal contents share transforms
    QString name;
    QString displayName;
    cmsColorSpaceSignature space = cmsSigRgbData;
    cmsProfileClassSignature deviceClass = cmsSigDisplayClass;
};
using ProfileDataPtr = std::shared_ptr<const ProfileData>;

struct ICCFacts {
    cmsColorSpaceSignature space = cmsSigRgbData;
    cmsProfileClassSignature deviceClass = cmsSigDisplayClass;
    QString description;
};

uint32_t readBigEndian32(const char *bytes)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

QString profileDescription(cmsHPROFILE profile)
{
    const cmsUInt32Number bytes = cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", nullptr, 0);
    if (bytes == 0)
        return {};
    std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
    cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", text.data(), bytes);
    return QString::fromWCharArray(text.data()).trimmed();
}

// Whether the engine can build a transform with the profile on at least
// one side: reading the tags a transform needs is what shows damage that
// opening (which reads only the header and tag directory) lets through.
bool usableProfile(cmsHPROFILE profile)
{
    const cmsUInt32Number format = cmsFormatterForColorspaceOfProfile(profile, 2, FALSE);
    if (format == 0)
        return false;
    ProfileHandle lab(cmsCreateLab4ProfileTHR(engine(), nullptr));
    if (!lab)
        return false;
    const cmsUInt32Number flags = cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE;
    cmsHTRANSFORM transform = cmsCreateTransformTHR(engine(), profile, format, lab.get(), TYPE_Lab_16,
                                                    INTENT_RELATIVE_COLORIMETRIC, flags);
    if (!transform)
        transform = cmsCreateTransformTHR(engine(), lab.get(), TYPE_Lab_16, profile, format,
                                          INTENT_RELATIVE_COLORIMETRIC, flags);
    if (!transform)
        return false;
    cmsDeleteTransform(transform);
    return true;
}

// 0 and the profile's facts, or 1002 for bytes that are not a usable ICC
// profile (too short, shorter than the size their header declares, or with
// data the engine cannot read or complains about).
int inspectICC(const QByteArray &bytes, ICCFacts *outFacts)
{
    constexpr int kHeaderAndTagCount = 132;
    if (bytes.size() < kHeaderAndTagCount)
        return 1002;
    const uint32_t declared = readBigEndian32(bytes.constData());
    if (declared < uint32_t(kHeaderAndTagCount) || declared > uint32_t(bytes.size()))
        return 1002;
    const EngineErrorWatch errors;
    ProfileHandle profile(cmsOpenProfileFromMemTHR(engine(), bytes.constData(), declared));
    if (!profile || !usableProfile(profile.get()) || errors.raised())
        return 1002;
    if (outFacts) {
        outFacts->space = cmsGetColorSpace(profile.get());
        outFacts->deviceClass = cmsGetDeviceClass(profile.get());
        outFacts->description = profileDescription(profile.get());
    }
    return 0;
}

QByteArray identityOf(const QByteArray &icc)
{
    return QCryptographicHash::hash(icc, QCryptographicHash::Md5);
}

ProfileDataPtr dataFromICC(const QByteArray &bytes, const QString &name, int *outResult)
{
    ICCFacts facts;
    *outResult = inspectICC(bytes, &facts);
    if (*outResult)
        return nullptr;
    auto data = std::make_shared<ProfileData>();
    data->icc = bytes;
    data->identity = identityOf(bytes);
    data->space = facts.space;
    data->deviceClass = facts.deviceClass;
    data->displayName = facts.description.isEmpty() ? name : facts.description;
    data->name = name.isEmpty() ? data->displayName : name;
    return data;
}

// --- Standard profiles ----------------------------------------------------------

struct StandardSpec {
    uint32_t code;
    const char *name;
    const char *displayName;
};

// The first four names are the exported constants; their texts are kept
// here too so that the table needs no dynamic initialisation order.
constexpr StandardSpec kStandards[] = {
    {kZNColorProfileStandardSRGB, "sRGB", "sRGB IEC61966-2.1"},
    {kZNColorProfileStandardAdobeRGB, "AdobeRGB1998", "Adobe RGB (1998)"},
    {kZNColorProfileStandardProPhoto, "ProPhotoRGB", "ProPhoto RGB"},
    {kZNColorProfileStandardProPhoto22, "ProPhotoRGB22", "ProPhoto RGB (Gamma 2.2)"},
    {kZNColorProfileStandardDisplay, "Display", "Display"},
    {kZNColorProfileStandardGray, "Gray", "Gray (sRGB Curve)"},
};
constexpr size_t kStandardCount = sizeof(kStandards) / sizeof(kStandards[0]);

// Colour-space codes of image metadata that stand for standard profiles.
constexpr uint32_t kExifColorSpaceSRGB = 1;
constexpr uint32_t kExifColorSpaceAdobeRGB = 2;

const StandardSpec *standardSpec(uint32_t code)
{
    if (code == kExifColorSpaceSRGB)
        code = kZNColorProfileStandardSRGB;
    else if (code == kExifColorSpaceAdobeRGB)
        code = kZNColorProfileStandardAdobeRGB;
    for (const StandardSpec &spec : kStandards)
        if (spec.code == code)
            return &spec;
    return nullptr;
}

const StandardSpec *standardSpecNamed(const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    for (const StandardSpec &spec : kStandards)
        if (name.compare(QLatin1String(spec.name), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String(spec.displayName), Qt::CaseInsensitive) == 0)
            return &spec;
    return nullptr;
}

constexpr cmsCIExyY kD65 = {0.3127, 0.3290, 1.0};
constexpr cmsCIExyY kD50 = {0.3457, 0.3585, 1.0};
constexpr cmsCIExyYTRIPLE kSRGBPrimaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
constexpr cmsCIExyYTRIPLE kAdobeRGBPrimaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
constexpr cmsCIExyYTRIPLE kROMMPrimaries = {{0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}};

struct CurveFree {
    void operator()(cmsToneCurve *curve) const
    {
        if (curve)
            cmsFreeToneCurve(curve);
    }
};
using CurveHandle = std::unique_ptr<cmsToneCurve, CurveFree>;

CurveHandle sRGBCurve()
{
    // IEC 61966-2-1: a linear segment below 0.04045, a 2.4 power above.
    const cmsFloat64Number params[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    return CurveHandle(cmsBuildParametricToneCurve(engine(), 4, params));
}

CurveHandle gammaCurve(double gamma)
{
    return CurveHandle(cmsBuildGamma(engine(), gamma));
}

ProfileHandle buildRGB(const cmsCIExyY &white, const cmsCIExyYTRIPLE &primaries, const CurveHandle &curve)
{
    if (!curve)
        return nullptr;
    cmsToneCurve *curves[3] = {curve.get(), curve.get(), curve.get()};
    return ProfileHandle(cmsCreateRGBProfileTHR(engine(), &white, &primaries, curves));
}

ProfileHandle buildStandardProfile(uint32_t code)
{
    switch (code) {
    case kZNColorProfileStandardSRGB:
    case kZNColorProfileStandardDisplay: return buildRGB(kD65, kSRGBPrimaries, sRGBCurve());
    case kZNColorProfileStandardAdobeRGB: return buildRGB(kD65, kAdobeRGBPrimaries, gammaCurve(563.0 / 256.0));
    case kZNColorProfileStandardProPhoto: return buildRGB(kD50, kROMMPrimaries, gammaCurve(1.8));
    case kZNColorProfileStandardProPhoto22: return buildRGB(kD50, kROMMPrimaries, gammaCurve(2.2));
    case kZNColorProfileStandardGray: {
        const CurveHandle curve = sRGBCurve();
        if (!curve)
            return nullptr;
        return ProfileHandle(cmsCreateGrayProfileTHR(engine(), &kD65, curve.get()));
    }
    default: return nullptr;
    }
}

QByteArray savedBytes(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    if (!cmsSaveProfileToMem(profile, nullptr, &size) || size == 0)
        return {};
    QByteArray bytes(qsizetype(size), '\0');
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
        return {};
    bytes.truncate(qsizetype(size));
    // The header's creation date is the build time; a fixed date makes the
    // bytes (and so the profiles embedded in written files) the same in
    // every run. No profile id is computed, so none goes stale.
    constexpr int kDateOffset = 24;
    const unsigned char date[12] = {0x07, 0xD0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};  // 2000-01-01
    if (bytes.size() >= kDateOffset + 12)
        std::memcpy(bytes.data() + kDateOffset, date, sizeof(date));
    return bytes;
}

ProfileDataPtr makeStandardData(const StandardSpec &spec)
{
    ProfileHandle profile = buildStandardProfile(spec.code);
    if (!profile)
        return nullptr;
    cmsMLU *description = cmsMLUalloc(engine(), 1);
    const bool described = description && cmsMLUsetASCII(description, "en", "US", spec.displayName)
                           && cmsWriteTag(profile.get(), cmsSigProfileDescriptionTag, description);
    if (description)
        cmsMLUfree(description);
    if (!described)
        return nullptr;
    auto data = std::make_shared<ProfileData>();
    data->standard = spec.code;
    data->icc = savedBytes(profile.get());
    if (data->icc.isEmpty())
        return nullptr;
    data->identity = identityOf(data->icc);
    data->name = QLatin1String(spec.name);
    data->displayName = QLatin1String(spec.displayName);
    data->space = cmsGetColorSpace(profile.get());
    data->deviceClass = cmsGetDeviceClass(profile.get());
    return data;
}

struct StandardSet {
    ProfileDataPtr data[kStandardCount];
    bool complete = false;
};

const StandardSet &standards()
{
    static const StandardSet set = [] {
        StandardSet s;
        s.complete = true;
        for (size_t i = 0; i < kStandardCount; ++i) {
            s.data[i] = makeStandardData(kStandards[i]);
            s.complete = s.complete && s.data[i];
        }
        return s;
    }();
    return set;
}

ProfileDataPtr standardData(const StandardSpec *spec)
{
    if (!spec)
        return nullptr;
    return standards().data[spec - kStandards];
}

// --- Folders of installed profiles -------------------------------------------

std::atomic<ZNProductRef> gProduct{nullptr};

QString systemProfileFolder()
{
    return QStringLiteral("/usr/share/color/icc");
}

QString userProfileFolder()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // The base directory rules ignore a relative value.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/icc");
}

QString pathOfURL(CFURLRef url)
{
    if (!url)
        return {};
    CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    const QString result = ZNCFStringToQString(path);
    if (path)
        CFRelease(path);
    return result;
}

// Searched in this order; the first folder that has a name wins.
QStringList profileFolders()
{
    QStringList folders{systemProfileFolder(), userProfileFolder()};
    if (ZNProductRef product = gProduct.load()) {
        // The user's folder of the product, then the one installed beside
        // the program.
        for (int domain : {1, 0}) {
            CFURLRef url = nullptr;
            if (ZNProductGetSupportURLCopy(product, domain, kZNProductSupportNone, kZNColorProfileSubFolder, false,
                                           &url)
                    == 0
                && url) {
                folders.append(QDir::cleanPath(pathOfURL(url)));
                CFRelease(url);
            }
        }
    }
    folders.removeDuplicates();
    return folders;
}

// Profiles larger than this are not profiles anyone installs on purpose.
constexpr qint64 kMaxProfileBytes = 64 * 1024 * 1024;

bool readProfileFile(const QString &path, QByteArray *outBytes)
{
    QFile file(path);
    if (file.size() > kMaxProfileBytes || !file.open(QIODevice::ReadOnly))
        return false;
    *outBytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

struct InstalledProfile {
    QString path;
    QString fileName;
    QString baseName;
    QString displayName;  // the description, or the base name without one
    cmsColorSpaceSignature space = cmsSigRgbData;
    cmsProfileClassSignature deviceClass = cmsSigDisplayClass;
};

// Facts of the files seen so far, by path; a file whose size or time
// changed is read again.
struct ScannedFile {
    QDateTime modified;
    qint64 size = -1;
    bool usable = false;
    InstalledProfile profile;
};
std::mutex gScanMutex;
QHash<QString, ScannedFile> gScanned;

std::vector<InstalledProfile> scanFolder(const QString &folder)
{
    std::vector<InstalledProfile> found;
    QDir dir(folder);
    if (!dir.exists())
        return found;
    QStringList paths;
    QDirIterator it(folder, {QStringLiteral("*.icc"), QStringLiteral("*.icm")}, QDir::Files | QDir::Readable,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(it.next());
    paths.sort();
    for (const QString &path : paths) {
        const QFileInfo info(path);
        {
            std::lock_guard<std::mutex> lock(gScanMutex);
            const auto cached = gScanned.constFind(path);
            if (cached != gScanned.constEnd() && cached->size == info.size()
                && cached->modified == info.lastModified()) {
                if (cached->usable)
                    found.push_back(cached->profile);
                continue;
            }
        }
        ScannedFile scanned;
        scanned.size = info.size();
        scanned.modified = info.lastModified();
        scanned.profile.path = path;
        scanned.profile.fileName = info.fileName();
        scanned.profile.baseName = info.completeBaseName();
        QByteArray bytes;
        ICCFacts facts;
        if (readProfileFile(path, &bytes) && inspectICC(bytes, &facts) == 0) {
            scanned.usable = true;
            scanned.profile.space = facts.space;
            scanned.profile.deviceClass = facts.deviceClass;
            scanned.profile.displayName = facts.description.isEmpty() ? scanned.profile.baseName : facts.description;
            found.push_back(scanned.profile);
        }
        std::lock_guard<std::mutex> lock(gScanMutex);
        gScanned.insert(path, scanned);
    }
    return found;
}

// The first installed profile a name finds: by file name (with or without
// its suffix) first, then by description, folder after folder.
bool findInstalled(const QString &name, InstalledProfile *outProfile)
{
    for (const QString &folder : profileFolders()) {
        const std::vector<InstalledProfile> profiles = scanFolder(folder);
        for (const InstalledProfile &p : profiles) {
            if (p.fileName.compare(name, Qt::CaseInsensitive) == 0
                || p.baseName.compare(name, Qt::CaseInsensitive) == 0) {
                *outProfile = p;
                return true;
            }
        }
        for (const InstalledProfile &p : profiles) {
            if (p.displayName.compare(name, Qt::CaseInsensitive) == 0) {
                *outProfile = p;
                return true;
            }
        }
    }
    return false;
}

// --- Transforms ---------------------------------------------------------------

// A conversion between two matrix-shaper RGB profiles at 16 bits, done
// the way the profiles define it: each source channel through its tone
// curve into linear light, the 3 x 3 matrix from the source's primaries to
// the target's, and the target's inverse curves. The engine's optimised
// 16-bit path resamples the whole transform into a coarse table that is
// off by several percent in the shadows, and its unoptimised path is an
// order of magnitude slower than this; the curves here come from the
// engine, evaluated once per code into tables.
struct MatrixShaper16 {
    // The encoding tables have knots spaced geometrically in linear light:
    // 256 per power of two from 2^-32 to 1, found from the bits of the
    // float itself. The encoding curves rise steeply out of black (a pure
    // gamma infinitely so); between such knots linear interpolation stays
    // far below one code of the exact curve, where evenly spaced knots
    // would be hundreds of codes off near black, and the tables stay in
    // the processor's cache.
    static constexpr int kMantissaShift = 15;                  // 8 of the 23 mantissa bits index
    static constexpr uint32_t kLowestBits = (127u - 32u) << 23;  // 2^-32
    static constexpr uint32_t kOneBits = 127u << 23;             // 1.0
    static constexpr size_t kKnots = ((kOneBits - kLowestBits) >> kMantissaShift) + 2;

    static float knotValue(size_t knot)
    {
        const uint32_t bits = kLowestBits + (uint32_t(knot) << kMantissaShift);
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }

    // 65536 entries per channel; channels with the same curve share one.
    std::vector<float> tables[3];
    const float *linear[3] = {};
    // The entries of 8-bit codes widened to 16 bits (v x 257), as the
    // depth change widens them: 8-bit pixels convert to the same codes as
    // their 16-bit copies, from a table that stays in the nearest cache.
    float linear8[3][256] = {};
    // The same entries times the matrix column of their channel (the
    // fourth lane 0): an 8-bit pixel's three target channels before
    // encoding are the sum of three of these.
    alignas(16) float columns8[3][256][4] = {};
    float matrix[3][3] = {};
    std::vector<float> encode[3];  // kKnots entries per channel, in codes
    float encodeBlack[3] = {};     // below the lowest knot

    uint16_t encodeValue(int c, float v) const
    {
        v = std::min(v, 1.0f);
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        if (!(v >= knotValue(0)))  // also NaN
            return uint16_t(encodeBlack[c] + 0.5f);
        const uint32_t offset = bits - kLowestBits;
        const size_t at = offset >> kMantissaShift;
        const float f = float(offset & ((1u << kMantissaShift) - 1u)) * (1.0f / float(1u << kMantissaShift));
        const float lo = encode[c][at];
        const float hi = encode[c][at + 1];
        return uint16_t(lo + (hi - lo) * f + 0.5f);
    }

    // Float samples (clamped to 0..1) to 8 or 16-bit codes: each rounded to
    // a 16-bit code first, converted as convertRow converts it, then
    // narrowed to 8 bits (rounded) when the target has 8. Transparency is
    // copied when both have it, opaque when only the target has it.
    template <typename Out>
    void convertFloatRow(const float *in, int inStride, bool inAlpha, Out *out, int outStride, bool outAlpha,
                         int pixels) const
    {
        // In runs: the run's samples as 16-bit codes first (a loop the
        // compiler turns into vector code), then the codes as convertRow
        // converts them, narrowed on the way out.
        constexpr int kRun = 256;
        uint16_t codes[kRun * 4];
        uint16_t converted[kRun * 4];
        for (int first = 0; first < pixels; first += kRun) {
            const int count = std::min(kRun, pixels - first);
            const float *src = in + size_t(first) * inStride;
            toCodes(src, inStride, inAlpha, codes, count);
            convertRow(codes, converted, count, 4, true);
            Out *dst = out + size_t(first) * outStride;
            if constexpr (sizeof(Out) == 1) {
                uint8_t bytes[kRun * 4];
                narrowTo8(converted, bytes, count * 4);
                for (int i = 0; i < count; ++i) {
                    for (int c = 0; c < (outAlpha ? 4 : 3); ++c)
                        dst[i * outStride + c] = bytes[i * 4 + c];
                }
            } else {
                for (int i = 0; i < count; ++i) {
                    for (int c = 0; c < (outAlpha ? 4 : 3); ++c)
                        dst[i * outStride + c] = converted[i * 4 + c];
                }
            }
        }
    }

    // 16-bit codes to 8 bits, rounded: (v x 255 + 32767) / 65535.
    static void narrowTo8(const uint16_t *in, uint8_t *out, int count)
    {
        int i = 0;
#if defined(__SSE2__)
        // n / 65535 for n below 2^24 is (n + 1 + (n >> 16)) >> 16.
        const __m128i k255 = _mm_set1_epi16(255), round = _mm_set1_epi32(32767 + 1);
        for (; i + 8 <= count; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
            const __m128i lo = _mm_mullo_epi16(v, k255), hi = _mm_mulhi_epu16(v, k255);
            __m128i a = _mm_unpacklo_epi16(lo, hi), b = _mm_unpackhi_epi16(lo, hi);
            a = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(a, round), _mm_srli_epi32(_mm_add_epi32(a, _mm_set1_epi32(32767)), 16)), 16);
            b = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(b, round), _mm_srli_epi32(_mm_add_epi32(b, _mm_set1_epi32(32767)), 16)), 16);
            const __m128i words = _mm_packs_epi32(a, b);
            _mm_storel_epi64(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(words, words));
        }
#endif
        for (; i < count; ++i)
            out[i] = narrow<uint8_t>(in[i]);
    }

    // Float samples (RGB or RGBA, stride apart) as four 16-bit codes a
    // pixel: clamped to 0..1 (NaN to 0), rounded; alpha opaque without one.
    static void toCodes(const float *in, int stride, bool alpha, uint16_t *codes, int pixels)
    {
        int i = 0;
#if defined(__SSE2__)
        if (stride == 4) {
            const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
            const __m128 scale = _mm_set1_ps(65535.0f), half = _mm_set1_ps(0.5f);
            // Without alpha the fourth lane reads as 1.
            const __m128 keep = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, alpha ? -1 : 0));
            const __m128 fill = alpha ? zero : _mm_setr_ps(0, 0, 0, 1.0f);
            const __m128i bias = _mm_set1_epi32(32768);
            const __m128i flip = _mm_set1_epi16(short(0x8000));
            for (; i < pixels; ++i) {
                __m128 v = _mm_or_ps(_mm_and_ps(_mm_loadu_ps(in + size_t(i) * 4), keep), fill);
                v = _mm_min_ps(_mm_max_ps(v, zero), one);  // NaN: max gives the zero
                const __m128i n = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, scale), half));
                // 0..65535 to unsigned 16 bits through the signed pack.
                const __m128i packed = _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(n, bias), bias), flip);
                _mm_storel_epi64(reinterpret_cast<__m128i *>(codes + size_t(i) * 4), packed);
            }
            return;
        }
#endif
        for (; i < pixels; ++i) {
            for (int c = 0; c < 4; ++c) {
                float v = c < 3 || alpha ? in[size_t(i) * stride + c] : 1.0f;
                v = v > 0.0f ? v : 0.0f;  // NaN too
                v = v < 1.0f ? v : 1.0f;
                codes[size_t(i) * 4 + c] = uint16_t(v * 65535.0f + 0.5f);
            }
        }
    }

    template <typename Out>
    static Out narrow(uint16_t v)
    {
        if constexpr (sizeof(Out) == 1)
            return Out((uint32_t(v) * 255u + 32767u) / 65535u);
        else
            return Out(v);
    }

    // 8-bit RGB(A) samples, stride apart, straight to 16-bit codes (RGB or
    // RGBA, outStride apart): what widening them and convertRow give.
    // Transparency is widened when both have it, opaque when only the
    // target has it.
    void convert8Row(const uint8_t *in, int inStride, bool inAlpha, uint16_t *out, int outStride, bool outAlpha,
                     int pixels) const
    {
#if defined(__SSE2__)
        // A pixel at a time with its three channels side by side: the
        // products and sums of convertRow in the same order, so the same
        // codes to the last bit.
        const __m128 one = _mm_set1_ps(1.0f);
        const __m128 lowestKnot = _mm_set1_ps(knotValue(0));
        const __m128i lowestBits = _mm_set1_epi32(int32_t(kLowestBits));
        const __m128i fractionBits = _mm_set1_epi32((1 << kMantissaShift) - 1);
        const __m128 fractionScale = _mm_set1_ps(1.0f / float(1u << kMantissaShift));
        const __m128 half = _mm_set1_ps(0.5f);
        const __m128 black = _mm_add_ps(_mm_setr_ps(encodeBlack[0], encodeBlack[1], encodeBlack[2], 0.0f), half);
        const __m128i bias = _mm_set1_epi32(32768);
        const __m128i flip = _mm_set1_epi16(short(0x8000));
        const float *const tables[3] = {encode[0].data(), encode[1].data(), encode[2].data()};
        for (int i = 0; i < pixels; ++i, in += inStride, out += outStride) {
            __m128 v = _mm_add_ps(_mm_add_ps(_mm_load_ps(columns8[0][in[0]]), _mm_load_ps(columns8[1][in[1]])),
                                  _mm_load_ps(columns8[2][in[2]]));
            v = _mm_min_ps(one, v);  // NaN stays, as with std::min
            const __m128 below = _mm_cmpnge_ps(v, lowestKnot);  // also NaN
            // Lanes below the knots look up the first one, and take black.
            const __m128i offset =
                _mm_andnot_si128(_mm_castps_si128(below), _mm_sub_epi32(_mm_castps_si128(v), lowestBits));
            const __m128 f = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(offset, fractionBits)), fractionScale);
            const __m128i at = _mm_srli_epi32(offset, kMantissaShift);  // below kKnots: fits 16 bits
            // Each channel's two neighbouring knots in one load.
            const __m128 knots0 = _mm_castsi128_ps(
                _mm_loadl_epi64(reinterpret_cast<const __m128i *>(tables[0] + _mm_extract_epi16(at, 0))));
            const __m128 knots1 = _mm_castsi128_ps(
                _mm_loadl_epi64(reinterpret_cast<const __m128i *>(tables[1] + _mm_extract_epi16(at, 2))));
            const __m128 knots2 = _mm_castsi128_ps(
                _mm_loadl_epi64(reinterpret_cast<const __m128i *>(tables[2] + _mm_extract_epi16(at, 4))));
            const __m128 pairs = _mm_unpacklo_ps(knots0, knots1);            // lo0 lo1 hi0 hi1
            const __m128 lo = _mm_movelh_ps(pairs, knots2);                   // lo0 lo1 lo2 -
            const __m128 hi = _mm_shuffle_ps(pairs, knots2, _MM_SHUFFLE(1, 1, 3, 2));  // hi0 hi1 hi2 -
            const __m128 code = _mm_add_ps(_mm_add_ps(lo, _mm_mul_ps(_mm_sub_ps(hi, lo), f)), half);
            const __m128i ints = _mm_cvttps_epi32(_mm_or_ps(_mm_and_ps(below, black), _mm_andnot_ps(below, code)));
            // 0..65535 to unsigned 16 bits through the signed pack.
            const __m128i shifted = _mm_sub_epi32(ints, bias);
            __m128i words = _mm_xor_si128(_mm_packs_epi32(shifted, shifted), flip);
            if (outAlpha) {
                words = _mm_insert_epi16(words, inAlpha ? in[3] * 257 : 65535, 3);
                _mm_storel_epi64(reinterpret_cast<__m128i *>(out), words);
            } else {
                const uint32_t redGreen = uint32_t(_mm_cvtsi128_si32(words));
                std::memcpy(out, &redGreen, 4);
                out[2] = uint16_t(_mm_extract_epi16(words, 2));
            }
        }
#else
        for (int i = 0; i < pixels; ++i, in += inStride, out += outStride) {
            const float r = linear8[0][in[0]];
            const float g = linear8[1][in[1]];
            const float b = linear8[2][in[2]];
            out[0] = encodeValue(0, matrix[0][0] * r + matrix[0][1] * g + matrix[0][2] * b);
            out[1] = encodeValue(1, matrix[1][0] * r + matrix[1][1] * g + matrix[1][2] * b);
            out[2] = encodeValue(2, matrix[2][0] * r + matrix[2][1] * g + matrix[2][2] * b);
            if (outAlpha)
                out[3] = inAlpha ? uint16_t(in[3] * 257) : uint16_t(65535);
        }
#endif
    }

    void convertRow(const uint16_t *in, uint16_t *out, int pixels, int stride, bool copyAlpha) const
    {
        for (int i = 0; i < pixels; ++i, in += stride, out += stride) {
            const float r = linear[0][in[0]];
            const float g = linear[1][in[1]];
            const float b = linear[2][in[2]];
            const uint16_t red = encodeValue(0, matrix[0][0] * r + matrix[0][1] * g + matrix[0][2] * b);
            const uint16_t green = encodeValue(1, matrix[1][0] * r + matrix[1][1] * g + matrix[1][2] * b);
            const uint16_t blue = encodeValue(2, matrix[2][0] * r + matrix[2][1] * g + matrix[2][2] * b);
            out[0] = red;
            out[1] = green;
            out[2] = blue;
            if (copyAlpha)
                out[3] = in[3];
        }
    }
};

struct Transform {
    cmsHTRANSFORM handle = nullptr;
    std::unique_ptr<MatrixShaper16> matrixShaper;
    ~Transform()
    {
        if (handle)
            cmsDeleteTransform(handle);
    }
};
using TransformPtr = std::shared_ptr<Transform>;

struct TransformKey {
    QByteArray source;
    QByteArray target;
    QByteArray proof;
    cmsUInt32Number inFormat = 0;
    cmsUInt32Number outFormat = 0;
    cmsUInt32Number intent = 0;
    cmsUInt32Number proofIntent = 0;
    cmsUInt32Number flags = 0;
    bool operator==(const TransformKey &) const = default;
};

// The most recently used transforms. A transform made with NOCACHE keeps
// no state between calls, so any number of threads may use one at once;
// the shared pointer keeps one alive for a caller while the cache drops it.
constexpr size_t kMaxCachedTransforms = 32;
std::mutex gTransformMutex;
std::list<std::pair<TransformKey, TransformPtr>> gTransforms;

TransformPtr cachedTransform(const TransformKey &key)
{
    std::lock_guard<std::mutex> lock(gTransformMutex);
    for (auto it = gTransforms.begin(); it != gTransforms.end(); ++it) {
        if (it->first == key) {
            gTransforms.splice(gTransforms.begin(), gTransforms, it);
            return gTransforms.front().second;
        }
    }
    return nullptr;
}

TransformPtr rememberTransform(const TransformKey &key, TransformPtr transform)
{
    std::lock_guard<std::mutex> lock(gTransformMutex);
    for (const auto &entry : gTransforms)
        if (entry.first == key)
            return entry.second;  // another thread made the same one first
    gTransforms.emplace_front(key, transform);
    if (gTransforms.size() > kMaxCachedTransforms)
        gTransforms.pop_back();
    return transform;
}

ProfileHandle openData(const ProfileDataPtr &data)
{
    if (!data || data->icc.isEmpty())
        return nullptr;
    return ProfileHandle(cmsOpenProfileFromMemTHR(engine(), data->icc.constData(), cmsUInt32Number(data->icc.size())));
}

// A transform from one profile to the other, through proof when there is
// one; null when the engine cannot build it.
TransformPtr transformFor(const ProfileDataPtr &source, const ProfileDataPtr &target, const ProfileDataPtr &proof,
                          cmsUInt32Number inFormat, cmsUInt32Number outFormat, cmsUInt32Number intent,
                          cmsUInt32Number proofIntent, cmsUInt32Number flags)
{
    if (!source || !target)
        return nullptr;
    flags |= cmsFLAGS_NOCACHE;
    TransformKey key{source->identity, target->identity, proof ? proof->identity : QByteArray(), inFormat,
                     outFormat, intent, proofIntent, flags};
    if (TransformPtr found = cachedTransform(key))
        return found;
    ProfileHandle from = openData(source);
    ProfileHandle to = openData(target);
    ProfileHandle through = proof ? openData(proof) : nullptr;
    if (!from || !to || (proof && !through))
        return nullptr;
    auto transform = std::make_shared<Transform>();
    if (through)
        transform->handle = cmsCreateProofingTransformTHR(engine(), from.get(), inFormat, to.get(), outFormat,
                                                          through.get(), intent, proofIntent, flags);
    else
        transform->handle = cmsCreateTransformTHR(engine(), from.get(), inFormat, to.get(), outFormat, intent, flags);
    if (!transform->handle)
        return nullptr;
    return rememberTransform(key, transform);
}

// A profile the matrix-shaper path can take: RGB with three tone curves
// and three colourants and no lookup tables that an intent could select
// instead.
bool plainMatrixShaper(cmsHPROFILE profile)
{
    if (cmsGetColorSpace(profile) != cmsSigRgbData || !cmsIsMatrixShaper(profile))
        return false;
    for (const cmsTagSignature table : {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag, cmsSigBToA0Tag, cmsSigBToA1Tag,
                                        cmsSigBToA2Tag, cmsSigDToB0Tag, cmsSigBToD0Tag})
        if (cmsIsTag(profile, table))
            return false;
    return true;
}

bool colourantMatrix(cmsHPROFILE profile, double out[3][3])
{
    const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    for (int c = 0; c < 3; ++c) {
        const auto *xyz = static_cast<const cmsCIEXYZ *>(cmsReadTag(profile, tags[c]));
        if (!xyz)
            return false;
        out[0][c] = xyz->X;
        out[1][c] = xyz->Y;
        out[2][c] = xyz->Z;
    }
    return true;
}

// The matrix-shaper conversion between two profiles, or null when either
// is not a plain matrix-shaper profile.
std::unique_ptr<MatrixShaper16> makeMatrixShaper16(cmsHPROFILE from, cmsHPROFILE to)
{
    if (!plainMatrixShaper(from) || !plainMatrixShaper(to))
        return nullptr;
    double source[3][3];
    double target[3][3];
    double targetInverse[3][3];
    if (!colourantMatrix(from, source) || !colourantMatrix(to, target) || !ZNMatrix3Invert(target, targetInverse))
        return nullptr;
    double matrix[3][3];
    ZNMatrix3Multiply(targetInverse, source, matrix);
    auto shaper = std::make_unique<MatrixShaper16>();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            shaper->matrix[r][c] = float(matrix[r][c]);
    const cmsTagSignature curves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    for (int c = 0; c < 3; ++c) {
        const auto *in = static_cast<const cmsToneCurve *>(cmsReadTag(from, curves[c]));
        const auto *out = static_cast<const cmsToneCurve *>(cmsReadTag(to, curves[c]));
        if (!in || !out)
            return nullptr;
        std::unique_ptr<cmsToneCurve, decltype(&cmsFreeToneCurve)> inverse(cmsReverseToneCurveEx(4096, out),
                                                                          &cmsFreeToneCurve);
        if (!inverse)
            return nullptr;
        shaper->tables[c].resize(65536);
        for (int v = 0; v < 65536; ++v)
            shaper->tables[c][size_t(v)] = cmsEvalToneCurveFloat(in, float(v) / 65535.0f);
        shaper->linear[c] = shaper->tables[c].data();
        for (int earlier = 0; earlier < c; ++earlier)
            if (shaper->tables[earlier] == shaper->tables[c]) {
                shaper->tables[c].clear();
                shaper->tables[c].shrink_to_fit();
                shaper->linear[c] = shaper->linear[earlier];
                break;
            }
        shaper->encode[c].resize(MatrixShaper16::kKnots);
        for (size_t i = 0; i < MatrixShaper16::kKnots; ++i) {
            const float v = cmsEvalToneCurveFloat(inverse.get(), std::min(1.0f, MatrixShaper16::knotValue(i)));
            shaper->encode[c][i] = std::clamp(v, 0.0f, 1.0f) * 65535.0f;
        }
        shaper->encodeBlack[c] = std::clamp(cmsEvalToneCurveFloat(inverse.get(), 0.0f), 0.0f, 1.0f) * 65535.0f;
        for (int v = 0; v < 256; ++v)
            shaper->linear8[c][v] = shaper->linear[c][v * 257];
    }
    for (int c = 0; c < 3; ++c) {
        for (int v = 0; v < 256; ++v)
            for (int r = 0; r < 3; ++r)
                shaper->columns8[c][v][r] = shaper->matrix[r][c] * shaper->linear8[c][v];
    }
    return shaper;
}

// The engine's intent and flags of one of ours; false for an unknown one.
bool engineIntent(int intent, cmsUInt32Number *outIntent, cmsUInt32Number *outFlags)
{
    *outFlags = 0;
    switch (intent) {
    case kZNColorProfileIntentDefault:
    case kZNColorProfileIntentRelative:
        *outIntent = INTENT_RELATIVE_COLORIMETRIC;
        *outFlags = cmsFLAGS_BLACKPOINTCOMPENSATION;
        return true;
    case kZNColorProfileIntentPerceptual: *outIntent = INTENT_PERCEPTUAL; return true;
    case kZNColorProfileIntentSaturation: *outIntent = INTENT_SATURATION; return true;
    case kZNColorProfileIntentAbsolute: *outIntent = INTENT_ABSOLUTE_COLORIMETRIC; return true;
    default: return false;
    }
}

// The engine's pixel format of an image: 0, or 1025 for a depth or model
// the conversion does not handle.
int imageFormat(ZNImageRef image, cmsUInt32Number *outFormat, int *outPixelBytes)
{
    const int depth = ZNImageGetDepth(image);
    if (depth != 8 && depth != 16)
        return 1025;
    int colorPlanes = 0;
    int pixelType = 0;
    switch (ZNImageGetColorSpaceType(image)) {
    case kZNImageModelGray:
        colorPlanes = 1;
        pixelType = PT_GRAY;
        break;
    case kZNImageModelRGB:
        colorPlanes = 3;
        pixelType = PT_RGB;
        break;
    default: return 1025;
    }
    const int alpha = ZNImageGetTransparency(image) ? 1 : 0;
    if (ZNImageGetNumPlanes(image) != colorPlanes + alpha)
        return 1025;
    const int sampleBytes = depth / 8;
    *outFormat = COLORSPACE_SH(pixelType) | CHANNELS_SH(colorPlanes) | BYTES_SH(sampleBytes) | EXTRA_SH(alpha);
    *outPixelBytes = (colorPlanes + alpha) * sampleBytes;
    return 0;
}

bool sameLayout(ZNImageRef a, ZNImageRef b)
{
    return ZNImageGetDepth(a) == ZNImageGetDepth(b) && ZNImageGetNumPlanes(a) == ZNImageGetNumPlanes(b)
           && ZNImageGetColorSpaceType(a) == ZNImageGetColorSpaceType(b)
           && ZNImageGetTransparency(a) == ZNImageGetTransparency(b);
}

bool rectInside(const ZNRect &rect, const ZNRect &bounds)
{
    return rect.width > 0 && rect.height > 0 && rect.x >= bounds.x && rect.y >= bounds.y
           && int64_t(rect.x) + rect.width <= int64_t(bounds.x) + bounds.width
           && int64_t(rect.y) + rect.height <= int64_t(bounds.y) + bounds.height;
}

ProfileDataPtr dataOf(ZNColorProfileRef profile);

// The cached matrix-shaper conversion of two profiles; null when either is
// not a plain matrix-shaper profile.
TransformPtr matrixShaperFor(const ProfileDataPtr &source, const ProfileDataPtr &target, cmsUInt32Number format)
{
    // Keyed apart from the engine's transforms by a flag the engine never
    // sees; the intent does not matter between matrix-shaper profiles.
    constexpr cmsUInt32Number kMatrixShaperKey = 0x80000000u;
    const TransformKey key{source->identity, target->identity, QByteArray(), format, format, 0, 0, kMatrixShaperKey};
    if (TransformPtr found = cachedTransform(key))
        return found;
    ProfileHandle from = openData(source);
    ProfileHandle to = openData(target);
    if (!from || !to)
        return nullptr;
    auto transform = std::make_shared<Transform>();
    transform->matrixShaper = makeMatrixShaper16(from.get(), to.get());
    if (!transform->matrixShaper)
        return nullptr;
    return rememberTransform(key, transform);
}

// The transform between the profiles for pixels of the engine's format
// (the same format in and out), or the result code.
int formatTransform(ZNColorProfileRef from, ZNColorProfileRef to, cmsUInt32Number format, int intent,
                    TransformPtr *outTransform)
{
    cmsUInt32Number engineIntentValue = 0;
    cmsUInt32Number flags = 0;
    if (!from || !to || !engineIntent(intent, &engineIntentValue, &flags))
        return 1005;
    const ProfileDataPtr source = dataOf(from);
    const ProfileDataPtr target = dataOf(to);
    if (!source || !target)
        return 1005;
    // The transparency plane is the engine's extra channel: copied as it is.
    flags |= cmsFLAGS_COPY_ALPHA;
    // For 16 bits the engine would resample the transform into a table too
    // coarse for the steep start of the tone curves (errors of several
    // percent in the shadows). Between matrix-shaper RGB profiles (all the
    // working and output spaces) the conversion is done by its definition
    // instead; other profiles go through the engine unoptimised, which
    // computes every pixel. Eight bits keep the optimised path, which is
    // exact to the last code.
    if (T_BYTES(format) == 2) {
        if (T_COLORSPACE(format) == PT_RGB && engineIntentValue != INTENT_ABSOLUTE_COLORIMETRIC) {
            if ((*outTransform = matrixShaperFor(source, target, format)))
                return 0;
        }
        flags |= cmsFLAGS_NOOPTIMIZE;
    }
    *outTransform = transformFor(source, target, nullptr, format, format, engineIntentValue, 0, flags);
    return *outTransform ? 0 : 1002;
}

// The checks shared by conversion and ValidColorTransform; the transform
// for the image's format, or the result code.
int imageTransform(ZNColorProfileRef from, ZNColorProfileRef to, ZNImageRef image, int intent,
                   TransformPtr *outTransform, int *outPixelBytes)
{
    cmsUInt32Number engineIntentValue = 0;
    cmsUInt32Number flags = 0;
    if (!from || !to || !image || !engineIntent(intent, &engineIntentValue, &flags))
        return 1005;
    cmsUInt32Number format = 0;
    if (const int rc = imageFormat(image, &format, outPixelBytes))
        return rc;
    return formatTransform(from, to, format, intent, outTransform);
}

// Runs work over the rows [0, rows) in small bands that the workers take
// in turn, the calling thread among them, so that a worker slowed down by
// other load does not hold the rest back. Each row is converted the same
// way whoever takes it, so the result does not depend on the worker count.
template <typename Work>
void runInBands(int rows, int workers, const Work &work)
{
    workers = std::clamp(workers, 1, rows);
    if (workers == 1) {
        work(0, rows);
        return;
    }
    const int band = std::max(1, std::min(64, rows / (workers * 4)));
    ZNParallelFor((rows + band - 1) / band, workers,
                  [&](int i) { work(i * band, std::min(rows, (i + 1) * band)); });
}

int workerCount(int threads, const ZNRect &rect)
{
    if (threads <= 0)
        threads = int(std::max(1u, std::thread::hardware_concurrency()));
    // Below this many pixels a band is not worth a thread.
    constexpr int64_t kPixelsPerWorker = 16384;
    const int64_t pixels = int64_t(rect.width) * rect.height;
    const int64_t useful = std::max<int64_t>(1, pixels / kPixelsPerWorker);
    return int(std::min<int64_t>(threads, useful));
}

CFStringRef copyString(const QString &text)
{
    return ZNCFStringCreateFromQString(text);
}

int typeOfSpace(cmsColorSpaceSignature space)
{
    switch (space) {
    case cmsSigRgbData: return kZNColorProfileTypeRGB;
    case cmsSigGrayData: return kZNColorProfileTypeGray;
    case cmsSigCmykData: return kZNColorProfileTypeCMYK;
    default: return kZNColorProfileTypeOther;
    }
}

} // namespace

// --- Handles ------------------------------------------------------------------

struct ZNColorProfile : CBaseCore {
    std::mutex mutex;
    ProfileDataPtr data;  // null: an empty profile
};

namespace {

ProfileDataPtr dataOf(ZNColorProfileRef profile)
{
    if (!profile)
        return nullptr;
    std::lock_guard<std::mutex> lock(profile->mutex);
    return profile->data;
}

ZNColorProfileRef newProfile(ProfileDataPtr data)
{
    auto *profile = new ZNColorProfile;
    profile->data = std::move(data);
    return profile;
}

ZNColorProfileRef createFromInstalled(const InstalledProfile &installed, int *outResult)
{
    QByteArray bytes;
    if (!readProfileFile(installed.path, &bytes)) {
        *outResult = 1002;
        return nullptr;
    }
    ProfileDataPtr data = dataFromICC(bytes, installed.baseName, outResult);
    return data ? newProfile(std::move(data)) : nullptr;
}

} // namespace

int ZNColorProfileInitialize(ZNProductRef product)
{
    engine();
    gProduct.store(product);
    if (!standards().complete) {
        ZNLogEvent(1002, __FILE__, __LINE__);
        return 1002;
    }
    return 0;
}

ZNColorProfileRef ZNColorProfileCreateStandard(uint32_t code)
{
    ProfileDataPtr data = standardData(standardSpec(code));
    return data ? newProfile(std::move(data)) : nullptr;
}

uint32_t ZNColorProfileGetStandard(ZNColorProfileRef profile)
{
    const ProfileDataPtr data = dataOf(profile);
    return data ? data->standard : 0;
}

int ZNColorProfileCreateFromDisk(CFStringRef name, ZNColorProfileRef *outProfile)
{
    if (!outProfile)
        return 1026;
    *outProfile = nullptr;
    if (!name)
        return 1005;
    ProfileDataPtr data = standardData(standardSpecNamed(ZNCFStringToQString(name)));
    if (!data)
        return 1002;
    *outProfile = newProfile(std::move(data));
    return 0;
}

int ZNColorProfileCreateWithName(CFStringRef name, ZNColorProfileRef *outProfile)
{
    if (!outProfile)
        return 1026;
    *outProfile = nullptr;
    if (!name)
        return 1005;
    const QString text = ZNCFStringToQString(name).trimmed();
    if (text.isEmpty())
        return 1016;
    if (ProfileDataPtr data = standardData(standardSpecNamed(text))) {
        *outProfile = newProfile(std::move(data));
        return 0;
    }
    InstalledProfile installed;
    if (!findInstalled(text, &installed))
        return 1016;
    int rc = 0;
    *outProfile = createFromInstalled(installed, &rc);
    return rc;
}

ZNColorProfileRef ZNColorProfileCreateDeviceNamed(CFStringRef name)
{
    ZNColorProfileRef profile = nullptr;
    if (name && ZNColorProfileCreateWithName(name, &profile) == 0) {
        // A display shows RGB; anything else the name finds is no use here.
        const ProfileDataPtr data = dataOf(profile);
        if (data && data->space == cmsSigRgbData)
            return profile;
        ZNColorProfileRelease(profile);
    }
    return ZNColorProfileCreateStandard(kZNColorProfileStandardSRGB);
}

ZNColorProfileRef ZNColorProfileCreate()
{
    return newProfile(nullptr);
}

int ZNColorProfileSetICCData(ZNColorProfileRef profile, CFDataRef data)
{
    if (!profile || !data)
        return 1005;
    const QByteArray bytes = ZNCFDataToByteArray(data);
    int rc = 0;
    ProfileDataPtr made = dataFromICC(bytes, QString(), &rc);
    if (!made)
        return rc;
    std::lock_guard<std::mutex> lock(profile->mutex);
    profile->data = std::move(made);
    return 0;
}

CFDataRef ZNColorProfileCopyICCData(ZNColorProfileRef profile)
{
    const ProfileDataPtr data = dataOf(profile);
    return data ? ZNCFDataCreateFromByteArray(data->icc) : nullptr;
}

int ZNColorProfileCreateCopy(ZNColorProfileRef profile, ZNColorProfileRef *outProfile)
{
    if (!outProfile)
        return 1026;
    *outProfile = nullptr;
    if (!profile)
        return 1005;
    *outProfile = newProfile(dataOf(profile));
    return 0;
}

namespace {
const CFStringRef kInfoStandard = CFSTR("standard");
const CFStringRef kInfoName = CFSTR("name");
const CFStringRef kInfoICCData = CFSTR("iccData");
} // namespace

int ZNColorProfileGetInfoCopy(ZNColorProfileRef profile, CFDictionaryRef *outInfo)
{
    if (!outInfo)
        return 1026;
    *outInfo = nullptr;
    if (!profile)
        return 1005;
    CFMutableDictionaryRef info =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    if (const ProfileDataPtr data = dataOf(profile)) {
        const int64_t code = data->standard;
        CFNumberRef number = CFNumberCreate(nullptr, kCFNumberSInt64Type, &code);
        CFDictionarySetValue(info, kInfoStandard, number);
        CFRelease(number);
        CFStringRef name = copyString(data->name);
        CFDictionarySetValue(info, kInfoName, name);
        CFRelease(name);
        // A standard profile is rebuilt from its code; its bytes need not
        // travel.
        if (!data->standard) {
            CFDataRef bytes = ZNCFDataCreateFromByteArray(data->icc);
            CFDictionarySetValue(info, kInfoICCData, bytes);
            CFRelease(bytes);
        }
    }
    *outInfo = info;
    return 0;
}

int ZNColorProfileCreateWithInfo(CFDictionaryRef info, ZNColorProfileRef *outProfile)
{
    if (!outProfile)
        return 1026;
    *outProfile = nullptr;
    if (!info || CFGetTypeID(info) != CFDictionaryGetTypeID())
        return 1005;
    const auto *number = static_cast<CFNumberRef>(CFDictionaryGetValue(info, kInfoStandard));
    const auto *name = static_cast<CFStringRef>(CFDictionaryGetValue(info, kInfoName));
    const auto *bytes = static_cast<CFDataRef>(CFDictionaryGetValue(info, kInfoICCData));
    if ((number && CFGetTypeID(number) != CFNumberGetTypeID()) || (name && CFGetTypeID(name) != CFStringGetTypeID())
        || (bytes && CFGetTypeID(bytes) != CFDataGetTypeID()))
        return 1005;
    int64_t code = 0;
    if (number)
        CFNumberGetValue(number, kCFNumberSInt64Type, &code);
    if (code) {
        if (code < 0 || code > int64_t(UINT32_MAX))
            return 1005;
        *outProfile = ZNColorProfileCreateStandard(uint32_t(code));
        return *outProfile ? 0 : 1005;
    }
    if (!bytes) {
        // Only an empty profile has neither a code nor data.
        if (name && CFStringGetLength(name) > 0)
            return 1005;
        *outProfile = ZNColorProfileCreate();
        return 0;
    }
    int rc = 0;
    ProfileDataPtr data = dataFromICC(ZNCFDataToByteArray(bytes), ZNCFStringToQString(name), &rc);
    if (!data)
        return rc;
    *outProfile = newProfile(std::move(data));
    return 0;
}

ZNColorProfileRef ZNColorProfileRetain(ZNColorProfileRef profile)
{
    if (profile)
        profile->AddRef();
    return profile;
}

void ZNColorProfileRelease(ZNColorProfileRef profile)
{
    if (profile)
        profile->Release();
}

CFStringRef ZNColorProfileGetDisplayNameCopy(ZNColorProfileRef profile)
{
    if (!profile)
        return nullptr;
    const ProfileDataPtr data = dataOf(profile);
    return copyString(data ? data->displayName : QString());
}

CFStringRef ZNColorProfileGetNameCopy(ZNColorProfileRef profile)
{
    if (!profile)
        return nullptr;
    const ProfileDataPtr data = dataOf(profile);
    return copyString(data ? data->name : QString());
}

bool ZNColorProfileValid(ZNColorProfileRef profile)
{
    return dataOf(profile) != nullptr;
}

void ZNColorProfileReleaseCaches()
{
    std::list<std::pair<TransformKey, TransformPtr>> transforms;
    {
        std::lock_guard<std::mutex> lock(gTransformMutex);
        transforms.swap(gTransforms);
    }
    std::lock_guard<std::mutex> lock(gScanMutex);
    gScanned.clear();
}

// --- Converting ---------------------------------------------------------------

int ZNColorProfileConvertProfile2(ZNColorProfileRef from, ZNColorProfileRef to, ZNImageRef source, ZNImageRef target,
                                  const ZNRect &rect, int threads, int intent)
{
    if (!from || !to || !source || !target)
        return 1005;
    if (!sameLayout(source, target) || !rectInside(rect, ZNImageGetBounds(source))
        || !rectInside(rect, ZNImageGetBounds(target)))
        return 1005;
    TransformPtr transform;
    int pixelBytes = 0;
    if (const int rc = imageTransform(from, to, source, intent, &transform, &pixelBytes))
        return rc;

    const ZNRect sourceBounds = ZNImageGetBounds(source);
    const ZNRect targetBounds = ZNImageGetBounds(target);
    const int64_t sourceRowBytes = ZNImageGetRowBytes(source);
    const int64_t targetRowBytes = ZNImageGetRowBytes(target);
    auto *sourceBase = static_cast<uint8_t *>(ZNImageLockBuffer(source));
    auto *targetBase = target == source ? sourceBase : static_cast<uint8_t *>(ZNImageLockBuffer(target));
    int rc = 0;
    if (!sourceBase || !targetBase) {
        rc = 1002;
    } else {
        const uint8_t *in = sourceBase + int64_t(rect.y - sourceBounds.y) * sourceRowBytes
                            + int64_t(rect.x - sourceBounds.x) * pixelBytes;
        uint8_t *out = targetBase + int64_t(rect.y - targetBounds.y) * targetRowBytes
                       + int64_t(rect.x - targetBounds.x) * pixelBytes;
        cmsHTRANSFORM handle = transform->handle;
        const MatrixShaper16 *shaper = transform->matrixShaper.get();
        const int planes = ZNImageGetNumPlanes(source);
        runInBands(rect.height, workerCount(threads, rect), [&](int first, int last) {
            for (int row = first; row < last; ++row) {
                if (shaper)
                    shaper->convertRow(reinterpret_cast<const uint16_t *>(in + row * sourceRowBytes),
                                       reinterpret_cast<uint16_t *>(out + row * targetRowBytes), rect.width, planes,
                                       planes == 4);
                else
                    cmsDoTransform(handle, in + row * sourceRowBytes, out + row * targetRowBytes,
                                   cmsUInt32Number(rect.width));
            }
        });
    }
    if (target != source)
        ZNImageUnlockBuffer(target);
    ZNImageUnlockBuffer(source);
    return rc;
}

int ZNColorProfileConvertProfile(ZNColorProfileRef from, ZNColorProfileRef to, ZNImageRef source, ZNImageRef target,
                                 const ZNRect &rect, int intent)
{
    return ZNColorProfileConvertProfile2(from, to, source, target, rect, 1, intent);
}

int ZNColorProfileApplyToImage(ZNColorProfileRef profile, ZNImageRef image)
{
    if (!profile || !image)
        return 1005;
    const uint32_t code =
        ZNImageGetColorSpaceType(image) == kZNImageModelGray ? kZNColorProfileStandardGray : kZNColorProfileStandardSRGB;
    ZNColorProfileRef target = ZNColorProfileCreateStandard(code);
    if (!target)
        return 1002;
    const int rc = ZNColorProfileConvertProfile2(profile, target, image, image, ZNImageGetBounds(image), 0,
                                                 kZNColorProfileIntentDefault);
    ZNColorProfileRelease(target);
    return rc;
}

bool ZNColorProfileValidColorTransform(ZNColorProfileRef from, ZNColorProfileRef to, ZNImageRef image)
{
    TransformPtr transform;
    int pixelBytes = 0;
    return imageTransform(from, to, image, kZNColorProfileIntentDefault, &transform, &pixelBytes) == 0;
}

namespace {

// What the depth-changing conversion needs of an image's layout.
struct SampleLayout {
    int depth = 0;        // 8, 16 or 32 (float)
    int colorPlanes = 0;  // 1 grey, 3 RGB
    int alpha = 0;        // 1 with a transparency plane
    int planes() const { return colorPlanes + alpha; }
};

int sampleLayout(ZNImageRef image, SampleLayout *out)
{
    out->depth = ZNImageGetDepth(image);
    if (out->depth != 8 && out->depth != 16 && out->depth != 32)
        return 1025;
    switch (ZNImageGetColorSpaceType(image)) {
    case kZNImageModelGray: out->colorPlanes = 1; break;
    case kZNImageModelRGB: out->colorPlanes = 3; break;
    default: return 1025;
    }
    out->alpha = ZNImageGetTransparency(image) ? 1 : 0;
    return ZNImageGetNumPlanes(image) == out->planes() ? 0 : 1025;
}

// Float samples beyond the displayable range (and NaN) end at its edges.
inline float unitClamp(float v)
{
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

// One row of source samples (any depth) as work samples: 16-bit codes or
// floats, with the target's transparency (copied, or opaque when the source
// has none).
template <typename Work, typename Sample>
void loadSamples(const Sample *in, int inStride, bool inAlpha, Work *out, int colorPlanes, int outAlpha, int pixels)
{
    constexpr bool kFloatWork = std::is_same_v<Work, float>;
    const auto convert = [](Sample v) {
        if constexpr (std::is_same_v<Sample, float>)
            return kFloatWork ? Work(v) : Work(unitClamp(v) * 65535.0f + 0.5f);
        else if constexpr (std::is_same_v<Sample, uint16_t>)
            return kFloatWork ? Work(float(v) * (1.0f / 65535.0f)) : Work(v);
        else
            return kFloatWork ? Work(float(v) * (1.0f / 255.0f)) : Work(v * 257);
    };
    const int outStride = colorPlanes + outAlpha;
    const Work opaque = kFloatWork ? Work(1) : Work(65535);
    if (colorPlanes == 3) {
        for (int i = 0; i < pixels; ++i, in += inStride, out += outStride) {
            out[0] = convert(in[0]);
            out[1] = convert(in[1]);
            out[2] = convert(in[2]);
            if (outAlpha)
                out[3] = inAlpha ? convert(in[3]) : opaque;
        }
        return;
    }
    for (int i = 0; i < pixels; ++i, in += inStride, out += outStride) {
        out[0] = convert(in[0]);
        if (outAlpha)
            out[1] = inAlpha ? convert(in[1]) : opaque;
    }
}

template <typename Work>
void loadRow(const uint8_t *in, const SampleLayout &from, Work *out, int colorPlanes, int outAlpha, int pixels)
{
    const int inStride = from.planes();
    switch (from.depth) {
    case 8: loadSamples(in, inStride, from.alpha != 0, out, colorPlanes, outAlpha, pixels); break;
    case 16:
        loadSamples(reinterpret_cast<const uint16_t *>(in), inStride, from.alpha != 0, out, colorPlanes, outAlpha,
                    pixels);
        break;
    default:
        loadSamples(reinterpret_cast<const float *>(in), inStride, from.alpha != 0, out, colorPlanes, outAlpha, pixels);
        break;
    }
}

// Work samples into one row of the target's depth (same planes).
template <typename Work>
void storeRow(const Work *in, int samples, int depth, uint8_t *out)
{
    if constexpr (std::is_same_v<Work, float>) {
        std::memcpy(out, in, size_t(samples) * sizeof(float));
    } else if (depth == 16) {
        std::memcpy(out, in, size_t(samples) * sizeof(uint16_t));
    } else {
        // 16 to 8 bits rounded, as the depth conversion of images does.
        for (int i = 0; i < samples; ++i)
            out[i] = uint8_t((uint32_t(in[i]) * 255u + 32767u) / 65535u);
    }
}

template <typename Work>
void convertBands(ZNImageRef source, ZNImageRef target, const SampleLayout &from, const SampleLayout &to,
                  const ZNRect &rect, int workers, const Transform *transform, const uint8_t *sourceBase,
                  uint8_t *targetBase)
{
    const ZNRect sourceBounds = ZNImageGetBounds(source);
    const ZNRect targetBounds = ZNImageGetBounds(target);
    const int64_t sourceRowBytes = ZNImageGetRowBytes(source);
    const int64_t targetRowBytes = ZNImageGetRowBytes(target);
    const int sourcePixelBytes = from.planes() * from.depth / 8;
    const int targetPixelBytes = to.planes() * to.depth / 8;
    const uint8_t *in = sourceBase + int64_t(rect.y - sourceBounds.y) * sourceRowBytes
                        + int64_t(rect.x - sourceBounds.x) * sourcePixelBytes;
    uint8_t *out = targetBase + int64_t(rect.y - targetBounds.y) * targetRowBytes
                   + int64_t(rect.x - targetBounds.x) * targetPixelBytes;
    const int stride = to.planes();
    const size_t samples = size_t(rect.width) * size_t(stride);
    if constexpr (std::is_same_v<Work, uint16_t>) {
        if (transform && transform->matrixShaper && from.depth == 32 && to.colorPlanes == 3) {
            // Rendered float pixels to integers through the matrix-shaper
            // path, a pixel at a time: the same codes as the row passes
            // below, without their intermediate rows.
            const MatrixShaper16 &shaper = *transform->matrixShaper;
            runInBands(rect.height, workers, [&](int first, int last) {
                for (int row = first; row < last; ++row) {
                    const auto *src = reinterpret_cast<const float *>(in + row * sourceRowBytes);
                    uint8_t *dst = out + row * targetRowBytes;
                    if (to.depth == 8)
                        shaper.convertFloatRow(src, from.planes(), from.alpha != 0, dst, stride, to.alpha != 0,
                                               rect.width);
                    else
                        shaper.convertFloatRow(src, from.planes(), from.alpha != 0,
                                               reinterpret_cast<uint16_t *>(dst), stride, to.alpha != 0, rect.width);
                }
            });
            return;
        }
        if (transform && transform->matrixShaper && from.depth == 8 && to.colorPlanes == 3 && to.depth == 16) {
            // 8-bit photos into 16-bit working pixels: one pass, without
            // the widened intermediate rows.
            const MatrixShaper16 &shaper = *transform->matrixShaper;
            runInBands(rect.height, workers, [&](int first, int last) {
                for (int row = first; row < last; ++row)
                    shaper.convert8Row(in + row * sourceRowBytes, from.planes(), from.alpha != 0,
                                       reinterpret_cast<uint16_t *>(out + row * targetRowBytes), stride,
                                       to.alpha != 0, rect.width);
            });
            return;
        }
    }
    runInBands(rect.height, workers, [&](int first, int last) {
        std::vector<Work> loaded(samples);
        std::vector<Work> converted(transform ? samples : 0);
        for (int row = first; row < last; ++row) {
            loadRow(in + row * sourceRowBytes, from, loaded.data(), to.colorPlanes, to.alpha, rect.width);
            const Work *result = loaded.data();
            if (transform) {
                if constexpr (std::is_same_v<Work, uint16_t>) {
                    if (transform->matrixShaper) {
                        transform->matrixShaper->convertRow(loaded.data(), converted.data(), rect.width, stride,
                                                            to.alpha != 0);
                        result = converted.data();
                    }
                }
                if (result == loaded.data()) {
                    cmsDoTransform(transform->handle, loaded.data(), converted.data(), cmsUInt32Number(rect.width));
                    result = converted.data();
                    // The engine's float conversion is unbounded: colours
                    // the target cannot show come out far beyond 0..1.
                    // They end at its edges, as integer targets' do.
                    if constexpr (std::is_same_v<Work, float>) {
                        for (size_t i = 0; i < samples; ++i)
                            converted[i] = unitClamp(converted[i]);
                    }
                }
            }
            storeRow(result, int(samples), to.depth, out + row * targetRowBytes);
        }
    });
}

} // namespace

int ZNColorProfileConvertProfileToDepth(ZNColorProfileRef from, ZNColorProfileRef to, ZNImageRef source,
                                        ZNImageRef target, const ZNRect &rect, int threads, int intent)
{
    if (!source || !target || source == target || (from == nullptr) != (to == nullptr))
        return 1005;
    SampleLayout in;
    SampleLayout out;
    if (const int rc = sampleLayout(source, &in))
        return rc;
    if (const int rc = sampleLayout(target, &out))
        return rc;
    if (in.colorPlanes != out.colorPlanes || !rectInside(rect, ZNImageGetBounds(source))
        || !rectInside(rect, ZNImageGetBounds(target)))
        return 1005;
    // The colours are converted on work rows of the target's planes: floats
    // for a float target, 16-bit codes otherwise (which the engine, or the
    // matrix-shaper path, converts exactly; 8 bits are rounded from them).
    const bool floatWork = out.depth == 32;
    TransformPtr transform;
    if (from) {
        const cmsUInt32Number format = COLORSPACE_SH(out.colorPlanes == 3 ? PT_RGB : PT_GRAY)
                                       | CHANNELS_SH(out.colorPlanes) | EXTRA_SH(out.alpha)
                                       | (floatWork ? FLOAT_SH(1) | BYTES_SH(4) : BYTES_SH(2));
        if (const int rc = formatTransform(from, to, format, intent, &transform))
            return rc;
        // Between a profile and itself the conversion would only add
        // rounding: the samples change depth alone.
        const ProfileDataPtr source = dataOf(from);
        const ProfileDataPtr target = dataOf(to);
        if (source && target && source->identity == target->identity)
            transform.reset();
    }
    const auto *sourceBase = static_cast<const uint8_t *>(ZNImageLockBuffer(source));
    auto *targetBase = static_cast<uint8_t *>(ZNImageLockBuffer(target));
    int rc = 0;
    if (!sourceBase || !targetBase) {
        rc = 1002;
    } else {
        const int workers = workerCount(threads, rect);
        if (floatWork)
            convertBands<float>(source, target, in, out, rect, workers, transform.get(), sourceBase, targetBase);
        else
            convertBands<uint16_t>(source, target, in, out, rect, workers, transform.get(), sourceBase, targetBase);
    }
    ZNImageUnlockBuffer(target);
    ZNImageUnlockBuffer(source);
    return rc;
}

namespace {

float clampUnit(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

bool isRGB(const ProfileDataPtr &data)
{
    return data && data->space == cmsSigRgbData;
}

// The proofing transform of the soft-proof functions. The proof leg is
// relative colorimetric (white maps to the display's white) unless paper
// and ink are simulated, which shows the proof device's paper white and
// ink black as they are: the absolute intent.
int softProofTransform(ZNColorProfileRef standard, ZNColorProfileRef proof, int intent, ZNColorProfileRef display,
                       bool paperAndInk, bool gamutCheck, cmsUInt32Number format, cmsUInt32Number extraFlags,
                       TransformPtr *outTransform)
{
    cmsUInt32Number engineIntentValue = 0;
    cmsUInt32Number flags = 0;
    if (!standard || !proof || !engineIntent(intent, &engineIntentValue, &flags))
        return 1005;
    const ProfileDataPtr source = dataOf(standard);
    const ProfileDataPtr through = dataOf(proof);
    ProfileDataPtr target = display ? dataOf(display) : standardData(standardSpec(kZNColorProfileStandardSRGB));
    if (!source || !through || !target)
        return 1005;
    if (!isRGB(source) || !isRGB(target))
        return 1025;
    flags |= cmsFLAGS_SOFTPROOFING | extraFlags;
    if (paperAndInk)
        flags &= ~cmsUInt32Number(cmsFLAGS_BLACKPOINTCOMPENSATION);
    if (gamutCheck)
        flags |= cmsFLAGS_GAMUTCHECK;
    const cmsUInt32Number proofIntent = paperAndInk ? INTENT_ABSOLUTE_COLORIMETRIC : INTENT_RELATIVE_COLORIMETRIC;
    *outTransform = transformFor(source, target, through, format, format, engineIntentValue, proofIntent, flags);
    return *outTransform ? 0 : 1002;
}

} // namespace

int ZNColorProfileConvertColorZNVec3F(ZNColorProfileRef from, ZNColorProfileRef to, ZNVec3F &color)
{
    if (!from || !to)
        return 1005;
    const ProfileDataPtr source = dataOf(from);
    const ProfileDataPtr target = dataOf(to);
    if (!source || !target)
        return 1005;
    if (!isRGB(source) || !isRGB(target))
        return 1025;
    cmsUInt32Number intent = 0;
    cmsUInt32Number flags = 0;
    engineIntent(kZNColorProfileIntentDefault, &intent, &flags);
    const TransformPtr transform = transformFor(source, target, nullptr, TYPE_RGB_FLT, TYPE_RGB_FLT, intent, 0, flags);
    if (!transform)
        return 1002;
    float rgb[3] = {color.x, color.y, color.z};
    cmsDoTransform(transform->handle, rgb, rgb, 1);
    color = ZNVec3F{clampUnit(rgb[0]), clampUnit(rgb[1]), clampUnit(rgb[2])};
    return 0;
}

int ZNColorProfileConvertColorSoftProofZNVec3F(ZNColorProfileRef standard, ZNColorProfileRef proof, int intent,
                                               ZNColorProfileRef display, bool paperAndInk, ZNVec3F &color)
{
    TransformPtr transform;
    if (const int rc = softProofTransform(standard, proof, intent, display, paperAndInk, false, TYPE_RGB_FLT, 0,
                                          &transform))
        return rc;
    float rgb[3] = {color.x, color.y, color.z};
    cmsDoTransform(transform->handle, rgb, rgb, 1);
    color = ZNVec3F{clampUnit(rgb[0]), clampUnit(rgb[1]), clampUnit(rgb[2])};
    return 0;
}

int ZNColorProfileCreateRGBColorCubeSoftProof(ZNColorProfileRef standard, ZNColorProfileRef proof, int intent,
                                              ZNColorProfileRef display, int, bool gamutCheck, bool paperAndInk,
                                              int size, CFDataRef *outCube)
{
    if (!outCube)
        return 1026;
    *outCube = nullptr;
    constexpr int kMaxCubeSize = 256;
    if (size < 2 || size > kMaxCubeSize)
        return 1005;
    // Sixteen bits: every version of the engine paints gamut alarms with
    // the alarm colour for integer formats. No optimisation, so the grid
    // points are computed, not interpolated from a coarser table.
    TransformPtr transform;
    if (const int rc = softProofTransform(standard, proof, intent, display, paperAndInk, gamutCheck, TYPE_RGB_16,
                                          cmsFLAGS_NOOPTIMIZE, &transform))
        return rc;

    const size_t count = size_t(size) * size * size;
    std::vector<uint16_t> samples(count * 3);
    size_t i = 0;
    for (int b = 0; b < size; ++b)
        for (int g = 0; g < size; ++g)
            for (int r = 0; r < size; ++r) {
                samples[i++] = uint16_t((r * 65535 + (size - 1) / 2) / (size - 1));
                samples[i++] = uint16_t((g * 65535 + (size - 1) / 2) / (size - 1));
                samples[i++] = uint16_t((b * 65535 + (size - 1) / 2) / (size - 1));
            }
    cmsDoTransform(transform->handle, samples.data(), samples.data(), cmsUInt32Number(count));
    CFMutableDataRef cube = CFDataCreateMutable(nullptr, 0);
    CFDataSetLength(cube, CFIndex(count * 3 * sizeof(float)));
    auto *values = reinterpret_cast<float *>(CFDataGetMutableBytePtr(cube));
    for (size_t n = 0; n < count * 3; ++n)
        values[n] = float(samples[n]) / 65535.0f;
    *outCube = cube;
    return 0;
}

// --- Installed profiles -------------------------------------------------------

namespace {

const CFStringRef kDescDisplayName = CFSTR("displayName");
const CFStringRef kDescPath = CFSTR("path");
const CFStringRef kDescType = CFSTR("type");
const CFStringRef kDescName = CFSTR("name");
const CFStringRef kDescStandard = CFSTR("standard");

CFDictionaryRef makeDescriptor(const QString &displayName, const QString &path, int type, const QString &name,
                               uint32_t standard)
{
    CFMutableDictionaryRef desc =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    const auto setString = [desc](CFStringRef key, const QString &value) {
        CFStringRef s = copyString(value);
        CFDictionarySetValue(desc, key, s);
        CFRelease(s);
    };
    const auto setNumber = [desc](CFStringRef key, int64_t value) {
        CFNumberRef n = CFNumberCreate(nullptr, kCFNumberSInt64Type, &value);
        CFDictionarySetValue(desc, key, n);
        CFRelease(n);
    };
    setString(kDescDisplayName, displayName);
    setString(kDescPath, path);
    setString(kDescName, name);
    setNumber(kDescType, type);
    setNumber(kDescStandard, standard);
    return desc;
}

CFDictionaryRef describeInstalled(const InstalledProfile &p)
{
    return makeDescriptor(p.displayName, p.path, typeOfSpace(p.space), p.baseName, 0);
}

// Installed profiles the filter takes, each display name once (the first
// folder's), sorted by display name, after the given first entries.
int collectDescriptors(const std::vector<const StandardSpec *> &first,
                       bool (*takes)(const InstalledProfile &), CFArrayRef *outDescs)
{
    if (!outDescs)
        return 1026;
    *outDescs = nullptr;
    QStringList seen;
    CFMutableArrayRef descs = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    for (const StandardSpec *spec : first) {
        const ProfileDataPtr data = standardData(spec);
        if (!data)
            continue;
        CFDictionaryRef desc = makeDescriptor(data->displayName, QString(), typeOfSpace(data->space), data->name,
                                              spec->code);
        CFArrayAppendValue(descs, desc);
        CFRelease(desc);
        seen.append(data->displayName);
    }
    std::vector<InstalledProfile> installed;
    for (const QString &folder : profileFolders()) {
        for (InstalledProfile &p : scanFolder(folder)) {
            if (!takes(p) || seen.contains(p.displayName, Qt::CaseInsensitive))
                continue;
            seen.append(p.displayName);
            installed.push_back(std::move(p));
        }
    }
    std::stable_sort(installed.begin(), installed.end(), [](const InstalledProfile &a, const InstalledProfile &b) {
        return a.displayName.compare(b.displayName, Qt::CaseInsensitive) < 0;
    });
    for (const InstalledProfile &p : installed) {
        CFDictionaryRef desc = describeInstalled(p);
        CFArrayAppendValue(descs, desc);
        CFRelease(desc);
    }
    *outDescs = descs;
    return 0;
}

bool takesDisplayOrInput(const InstalledProfile &p)
{
    const bool deviceClass = p.deviceClass == cmsSigDisplayClass || p.deviceClass == cmsSigInputClass
                             || p.deviceClass == cmsSigColorSpaceClass;
    return deviceClass && (p.space == cmsSigRgbData || p.space == cmsSigGrayData);
}

bool takesPrinter(const InstalledProfile &p)
{
    return p.deviceClass == cmsSigOutputClass;
}

const void *descValue(ZNColorProfileDescRef desc, CFStringRef key)
{
    if (!desc || CFGetTypeID(desc) != CFDictionaryGetTypeID())
        return nullptr;
    return CFDictionaryGetValue(desc, key);
}

bool hasProfileSuffix(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    return suffix.compare(QLatin1String("icc"), Qt::CaseInsensitive) == 0
           || suffix.compare(QLatin1String("icm"), Qt::CaseInsensitive) == 0;
}

// The bytes of the file at url when it is a readable ICC profile: 1005 for
// a null url or one that is not a file, 1059 for a missing file, 1002 for
// one that cannot be read or is not a profile.
int readCandidate(CFURLRef url, QString *outPath, QByteArray *outBytes, ICCFacts *outFacts)
{
    if (!url)
        return 1005;
    *outPath = pathOfURL(url);
    const QFileInfo info(*outPath);
    if (outPath->isEmpty() || !info.exists())
        return 1059;
    if (!info.isFile())
        return 1005;
    if (!readProfileFile(*outPath, outBytes))
        return 1002;
    return inspectICC(*outBytes, outFacts);
}

} // namespace

int ZNColorProfileGetICCProfilesCopy(CFArrayRef *outDescs)
{
    std::vector<const StandardSpec *> first;
    for (uint32_t code : {kZNColorProfileStandardSRGB, kZNColorProfileStandardAdobeRGB, kZNColorProfileStandardProPhoto,
                          kZNColorProfileStandardProPhoto22, kZNColorProfileStandardGray})
        first.push_back(standardSpec(code));
    return collectDescriptors(first, takesDisplayOrInput, outDescs);
}

int ZNColorProfileGetPrinterProfilesCopy(CFArrayRef *outDescs)
{
    return collectDescriptors({}, takesPrinter, outDescs);
}

CFStringRef ZNColorProfileDescGetDisplayName(ZNColorProfileDescRef desc)
{
    return static_cast<CFStringRef>(descValue(desc, kDescDisplayName));
}

int ZNColorProfileDescGetType(ZNColorProfileDescRef desc)
{
    const auto *number = static_cast<CFNumberRef>(descValue(desc, kDescType));
    int type = kZNColorProfileTypeOther;
    if (number)
        CFNumberGetValue(number, kCFNumberIntType, &type);
    return type;
}

CFStringRef ZNColorProfileGetPathFromDesc(ZNColorProfileDescRef desc)
{
    return static_cast<CFStringRef>(descValue(desc, kDescPath));
}

void ZNColorProfileDescRelease(ZNColorProfileDescRef desc)
{
    if (desc)
        CFRelease(desc);
}

int ZNColorProfileUserColorProfileValid(CFURLRef url, bool *outValid)
{
    if (outValid)
        *outValid = false;
    if (!url)
        return 1005;
    if (!outValid)
        return 1026;
    QString path;
    QByteArray bytes;
    ICCFacts facts;
    const int rc = readCandidate(url, &path, &bytes, &facts);
    if (rc == 1005 || rc == 1059)
        return rc;
    *outValid = rc == 0 && facts.space == cmsSigRgbData;
    return 0;
}

int ZNColorProfileImportUserColorProfile(CFURLRef url, ZNColorProfileDescRef *outDesc)
{
    if (outDesc)
        *outDesc = nullptr;
    QString sourcePath;
    QByteArray bytes;
    ICCFacts facts;
    if (const int rc = readCandidate(url, &sourcePath, &bytes, &facts))
        return rc;
    if (facts.space != cmsSigRgbData)
        return 1025;

    // Only the file's own name is used, so nothing in the url can place the
    // copy outside the folder.
    QString fileName = QFileInfo(sourcePath).fileName();
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String(".."))
        return 1005;
    if (!hasProfileSuffix(fileName))
        fileName += QStringLiteral(".icc");
    const QString folder = userProfileFolder();
    if (!QDir().mkpath(folder)) {
        ZNLogEvent(1002, __FILE__, __LINE__);
        return 1002;
    }
    const QFileInfo nameInfo(fileName);
    const QString base = nameInfo.completeBaseName();
    const QString suffix = nameInfo.suffix();
    QString target;
    constexpr int kMaxNumbered = 10000;
    for (int n = 1;; ++n) {
        if (n > kMaxNumbered)
            return 1002;
        target = folder + QLatin1Char('/')
                 + (n == 1 ? fileName : QStringLiteral("%1 %2.%3").arg(base).arg(n).arg(suffix));
        QFile file(target);
        // NewOnly: a file that appears meanwhile is never overwritten.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            const bool written = file.write(bytes) == bytes.size() && file.flush();
            file.close();
            if (!written) {
                file.remove();
                ZNLogEvent(1002, __FILE__, __LINE__);
                return 1002;
            }
            break;
        }
        if (!QFileInfo::exists(target)) {
            ZNLogEvent(1002, __FILE__, __LINE__);
            return 1002;
        }
        // The same profile under this name already: nothing to copy.
        QByteArray existing;
        if (readProfileFile(target, &existing) && existing == bytes)
            break;
    }
    if (outDesc) {
        InstalledProfile installed;
        const QFileInfo info(target);
        installed.path = info.absoluteFilePath();
        installed.fileName = info.fileName();
        installed.baseName = info.completeBaseName();
        installed.displayName = facts.description.isEmpty() ? installed.baseName : facts.description;
        installed.space = facts.space;
        installed.deviceClass = facts.deviceClass;
        *outDesc = describeInstalled(installed);
    }
    return 0;
}
