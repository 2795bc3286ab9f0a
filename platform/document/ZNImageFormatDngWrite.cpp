// Linear DNG files: the document as a developed, demosaiced raw that a raw
// developer can take up again.
//
// The mapping chosen here:
// - Pixels: the composite (or first layer) made linear. Its samples are
//   converted with Little CMS from the document's profile (sRGB when it has
//   none) to a profile with the same primaries and white and straight
//   (gamma 1) curves, at 16 bits. Those linear values are the "camera"
//   values of the DNG: one LinearRaw image (photometric 34892) of three
//   16-bit samples per pixel, black level 0, white level 65535.
// - Colour: the camera space is the document profile's primaries, so
//   ColorMatrix1 is the inverse of the profile's colorant matrix (camera to
//   XYZ, adapted to D50 as ICC colorants are), with CalibrationIlluminant1
//   D50 (23). A profile without colorants (a table-based one) is
//   converted to linear sRGB and gets sRGB's matrix. AsShotNeutral is
//   1 1 1: the document's white is neutral. BaselineExposure is 0.
// - Raw layers: a document whose layer carries the raw engine's linear
//   image information is still written from its composite; the linear
//   data of the raw itself is not taken here.
// - Layout: IFD 0 is a preview of at most 256 pixels a side (8-bit RGB,
//   NewSubfileType 1) with the DNG version 1.4, the camera model
//   (UniqueCameraModel: the metadata's make and model, or "Hushdesk" for a
//   document without them) and the colour tags; its one SubIFD holds the
//   full-size LinearRaw image with its default crop (the whole picture) and
//   resolution. The metadata go into the file's own directories as libtiff
//   writes it: the camera's values of IFD 0, an Exif and a GPS directory
//   (the tags libtiff knows), the IPTC records and the XMP packet; the DNG
//   tags of a raw that the document was read from are not carried over.

#include "platform/document/ZNImageFormatExportPrivate.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/document/ZNImageFormatWrite.h"
#include "platform/document/ZNMetaData.h"

#include <exiv2/exiv2.hpp>
#include <lcms2.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>

namespace ZNImageFormatExport {

namespace {

constexpr int kPreviewSide = 256;
constexpr uint16_t kPhotometricLinearRaw = 34892;
constexpr uint16_t kIlluminantD50 = 23;

struct ProfileFree {
    void operator()(void *p) const { cmsCloseProfile(p); }
};
struct TransformFree {
    void operator()(void *t) const { cmsDeleteTransform(t); }
};
using Profile = std::unique_ptr<void, ProfileFree>;
using Transform = std::unique_ptr<void, TransformFree>;

// --- The linear camera space -------------------------------------------------------

struct Linear {
    // Document samples to linear ones: for a matrix-shaper profile its own
    // three curves (the primaries stay), one table each; else a transform.
    std::vector<uint16_t> curves[3];
    Transform transform;
    double toXYZ[3][3] = {};   // columns: the red, green and blue colorants

    void apply(uint16_t *samples, size_t pixels) const
    {
        if (transform) {
            cmsDoTransform(transform.get(), samples, samples, cmsUInt32Number(pixels));
            return;
        }
        const uint16_t *r = curves[0].data(), *g = curves[1].data(), *b = curves[2].data();
        for (size_t i = 0; i < pixels; ++i, samples += 3) {
            samples[0] = r[samples[0]];
            samples[1] = g[samples[1]];
            samples[2] = b[samples[2]];
        }
    }
};

// The profile's own curves as tables, when it is a matrix shaper.
bool curveTables(cmsHPROFILE profile, Linear &linear)
{
    const cmsTagSignature tags[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    for (int c = 0; c < 3; ++c) {
        const auto *curve = static_cast<const cmsToneCurve *>(cmsReadTag(profile, tags[c]));
        if (!curve)
            return false;
        linear.curves[c].resize(65536);
        for (uint32_t v = 0; v < 65536; ++v)
            linear.curves[c][v] = cmsEvalToneCurve16(curve, cmsUInt16Number(v));
    }
    return true;
}

bool colorants(cmsHPROFILE profile, double matrix[3][3])
{
    if (cmsGetColorSpace(profile) != cmsSigRgbData || !cmsIsMatrixShaper(profile))
        return false;
    const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    for (int c = 0; c < 3; ++c) {
        const auto *xyz = static_cast<const cmsCIEXYZ *>(cmsReadTag(profile, tags[c]));
        if (!xyz)
            return false;
        matrix[0][c] = xyz->X;
        matrix[1][c] = xyz->Y;
        matrix[2][c] = xyz->Z;
    }
    return true;
}

bool makeLinear(const QByteArray &icc, Linear &linear)
{
    Profile source;
    if (!icc.isEmpty())
        source.reset(cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size())));
    if (!source || !colorants(source.get(), linear.toXYZ))
        source.reset(cmsCreate_sRGBProfile());
    if (!source || !colorants(source.get(), linear.toXYZ))
        return false;
    if (curveTables(source.get(), linear))
        return true;
    // The same colorants with straight curves; the white point given is
    // D50, which the colorants are adapted to, so they stay as they are.
    cmsCIExyY white;
    cmsXYZ2xyY(&white, cmsD50_XYZ());
    cmsCIExyYTRIPLE primaries;
    cmsCIExyY *targets[3] = {&primaries.Red, &primaries.Green, &primaries.Blue};
    for (int c = 0; c < 3; ++c) {
        const cmsCIEXYZ xyz{linear.toXYZ[0][c], linear.toXYZ[1][c], linear.toXYZ[2][c]};
        cmsXYZ2xyY(targets[c], &xyz);
    }
    cmsToneCurve *straight = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve *curves[3] = {straight, straight, straight};
    Profile target(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsFreeToneCurve(straight);
    if (!target)
        return false;
    linear.transform.reset(cmsCreateTransform(source.get(), TYPE_RGB_16, target.get(), TYPE_RGB_16,
                                              INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE));
    return bool(linear.transform);
}

QByteArray cameraModel(ZNDocRef doc)
{
    QString name;
    if (ZNMetaDataRef metaData = ZNDocGetMetaData(doc)) {
        CFStringRef make = ZNMetaDataGetMakeCopy(metaData);
        CFStringRef model = ZNMetaDataGetModelCopy(metaData);
        const QString makeText = make ? ZNCFStringToQString(make).trimmed() : QString();
        const QString modelText = model ? ZNCFStringToQString(model).trimmed() : QString();
        if (make)
            CFRelease(make);
        if (model)
            CFRelease(model);
        // Models often repeat the make ("Canon" "Canon EOS 1300D").
        name = modelText.startsWith(makeText, Qt::CaseInsensitive) ? modelText
                                                                    : (makeText + QLatin1Char(' ') + modelText).trimmed();
    }
    return name.isEmpty() ? QByteArrayLiteral("Hushdesk") : name.toUtf8();
}

// --- libtiff over the output file --------------------------------------------------

tsize_t tiffRead(thandle_t, tdata_t, tsize_t)
{
    return 0;
}

tsize_t tiffWrite(thandle_t handle, tdata_t data, tsize_t size)
{
    auto *out = static_cast<Output *>(handle);
    return out->write(data, size_t(size)) ? size : 0;
}

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence)
{
    auto *out = static_cast<Output *>(handle);
    if (fseeko(out->file, off_t(offset), whence) != 0)
        return toff_t(-1);
    return toff_t(ftello(out->file));
}

int tiffClose(thandle_t)
{
    return 0;
}

toff_t tiffSize(thandle_t handle)
{
    auto *out = static_cast<Output *>(handle);
    const off_t here = ftello(out->file);
    fseeko(out->file, 0, SEEK_END);
    const off_t end = ftello(out->file);
    fseeko(out->file, here, SEEK_SET);
    return toff_t(end);
}

int tiffMap(thandle_t, tdata_t *, toff_t *)
{
    return 0;
}

void tiffUnmap(thandle_t, tdata_t, toff_t) {}

int tiffQuiet(TIFF *, void *, const char *, const char *, va_list)
{
    return 1;
}

struct TiffClose {
    void operator()(TIFF *t) const { TIFFClose(t); }
};

// The 8-bit preview of IFD 0, packed RGB rows: each preview pixel the
// mean of a 2 x 2 block at its place in the picture. Reading only the rows
// the preview needs keeps it cheap beside the full image.
bool previewOf(const Source &source, int &width, int &height, std::vector<uint8_t> &rgb)
{
    const int fullWidth = source.bounds.width, fullHeight = source.bounds.height;
    const double scale = std::min(1.0, double(kPreviewSide) / std::max(fullWidth, fullHeight));
    width = std::max(1, int(fullWidth * scale + 0.5));
    height = std::max(1, int(fullHeight * scale + 0.5));
    rgb.assign(size_t(width) * size_t(height) * 3, 0);
    std::vector<uint8_t> rows(source.rowBytes() * 2);
    const auto *samples = reinterpret_cast<const uint16_t *>(rows.data());
    for (int y = 0; y < height; ++y) {
        const int top = std::min(fullHeight - 1, int((y + 0.5) / scale - 0.5 > 0 ? (y + 0.5) / scale - 0.5 : 0));
        const int count = top + 1 < fullHeight ? 2 : 1;
        if (source.readRows(top, count, rows.data()) != 0)
            return false;
        for (int x = 0; x < width; ++x) {
            const int left = std::min(fullWidth - 1, int((x + 0.5) / scale - 0.5 > 0 ? (x + 0.5) / scale - 0.5 : 0));
            const int across = left + 1 < fullWidth ? 2 : 1;
            for (int c = 0; c < 3; ++c) {
                uint32_t sum = 0;
                for (int dy = 0; dy < count; ++dy)
                    for (int dx = 0; dx < across; ++dx)
                        sum += samples[(size_t(dy) * size_t(fullWidth) + size_t(left + dx)) * 3 + size_t(c)];
                const uint32_t mean = sum / uint32_t(count * across);
                rgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)] = uint8_t((mean * 255u + 32767u) / 65535u);
            }
        }
    }
    return true;
}

// --- Metadata in the DNG's own directories -------------------------------------------

// Sets one Exif value on the directory being made, in the form libtiff
// keeps that tag; tags libtiff does not know, and values whose count does
// not fit the tag, are left out.
void setFromDatum(TIFF *tif, const Exiv2::Exifdatum &datum)
{
    const TIFFField *field = TIFFFindField(tif, uint32_t(datum.tag()), TIFF_ANY);
    const long count = datum.count();
    if (!field || count <= 0)
        return;
    const uint32_t tag = uint32_t(datum.tag());
    const TIFFDataType type = TIFFFieldDataType(field);
    if (type == TIFF_ASCII) {
        const std::string text = datum.toString();
        TIFFSetField(tif, tag, text.c_str());
        return;
    }
    const int element = TIFFFieldSetGetSize(field);
    const bool passCount = TIFFFieldPassCount(field);
    const int readCount = TIFFFieldReadCount(field);
    if (!passCount && readCount > 1 && count != readCount)
        return;
    if (!passCount && readCount <= 1 && count != 1)
        return;
    std::vector<uint8_t> bytes;
    std::vector<uint16_t> shorts;
    std::vector<uint32_t> longs;
    std::vector<float> floats;
    std::vector<double> doubles;
    const void *array = nullptr;
    const bool rational = type == TIFF_RATIONAL || type == TIFF_SRATIONAL || type == TIFF_FLOAT || type == TIFF_DOUBLE;
    for (long i = 0; i < count; ++i) {
        if (rational) {
            const double v = datum.toFloat(i);
            floats.push_back(float(v));
            doubles.push_back(v);
        } else if (element == 1) {
            bytes.push_back(uint8_t(datum.toLong(i)));
        } else if (element == 2) {
            shorts.push_back(uint16_t(datum.toLong(i)));
        } else if (element == 4) {
            longs.push_back(uint32_t(datum.toLong(i)));
        } else {
            return;
        }
    }
    if (rational)
        array = element == 8 ? static_cast<const void *>(doubles.data()) : floats.data();
    else
        array = element == 1 ? static_cast<const void *>(bytes.data())
                : element == 2 ? static_cast<const void *>(shorts.data())
                               : longs.data();
    if (passCount) {
        if (TIFFFieldSetGetCountSize(field) == 2)
            TIFFSetField(tif, tag, uint16_t(std::min<long>(count, 65535)), array);
        else
            TIFFSetField(tif, tag, uint32_t(count), array);
    } else if (readCount > 1) {
        TIFFSetField(tif, tag, array);
    } else if (rational) {
        TIFFSetField(tif, tag, doubles[0]);
    } else {
        TIFFSetField(tif, tag, element == 1 ? uint32_t(bytes[0]) : element == 2 ? uint32_t(shorts[0]) : longs[0]);
    }
}

// The Exif and GPS directories, written before IFD 0 (which then points to
// them); their offsets, 0 for none.
bool writeExifDirectories(TIFF *tif, const Exiv2::ExifData &exif, uint64_t *exifOffset, uint64_t *gpsOffset)
{
    *exifOffset = *gpsOffset = 0;
    bool any = false;
    for (const char *group : {"Photo", "GPSInfo"}) {
        const bool gps = std::strcmp(group, "GPSInfo") == 0;
        bool made = false;
        for (const auto &datum : exif) {
            if (datum.groupName() != group)
                continue;
            if (!made && (gps ? TIFFCreateGPSDirectory(tif) : TIFFCreateEXIFDirectory(tif)) != 0)
                return false;
            made = true;
            setFromDatum(tif, datum);
        }
        if (made && !TIFFWriteCustomDirectory(tif, gps ? gpsOffset : exifOffset))
            return false;
        any = any || made;
    }
    return !any || TIFFCreateDirectory(tif) == 0;
}

} // namespace

int encodeDng(const Source &source, Output &out)
{
    if (source.cancelled(0))
        return kCancelled;
    Linear linear;
    double colorMatrix[3][3];
    if (!makeLinear(source.icc, linear) || !ZNMatrix3Invert(linear.toXYZ, colorMatrix))
        return kCodecFailed;
    int previewWidth = 0, previewHeight = 0;
    std::vector<uint8_t> preview;
    if (!previewOf(source, previewWidth, previewHeight, preview))
        return kCodecFailed;

    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffQuiet, nullptr);
    std::unique_ptr<TIFF, TiffClose> tiff(TIFFClientOpenExt("dng", "w", &out, tiffRead, tiffWrite, tiffSeek, tiffClose,
                                                            tiffSize, tiffMap, tiffUnmap, options));
    TIFFOpenOptionsFree(options);
    if (!tiff)
        return out.failure(kCodecFailed);
    TIFF *tif = tiff.get();

    Exiv2::ExifData exif;
    try {
        if (!source.exif.empty())
            Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte *>(source.exif.data()),
                                      uint32_t(source.exif.size()));
    } catch (...) {
        return kCodecFailed;
    }
    uint64_t exifOffset = 0, gpsOffset = 0;
    if (!writeExifDirectories(tif, exif, &exifOffset, &gpsOffset))
        return out.failure(kCodecFailed);

    // IFD 0: the preview and what describes the raw.
    static const uint8_t version[4] = {1, 4, 0, 0};
    static const uint8_t backward[4] = {1, 1, 0, 0};
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, uint32_t(FILETYPE_REDUCEDIMAGE));
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(previewWidth));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(previewHeight));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(previewHeight));
    // The camera's own values of IFD 0 (make, model, date, artist...); the
    // layout and DNG tags are this file's and set below.
    for (const auto &datum : exif) {
        if (datum.groupName() == "Image" && datum.tag() != 0x0112 && datum.tag() != 0x0131 && datum.tag() != 0x8769
            && datum.tag() != 0x8825 && datum.tag() != 0x011A && datum.tag() != 0x011B && datum.tag() != 0x0128)
            setFromDatum(tif, datum);
    }
    TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(source.orientation));
    TIFFSetField(tif, TIFFTAG_SOFTWARE, "Hushdesk");
    if (exifOffset)
        TIFFSetField(tif, TIFFTAG_EXIFIFD, exifOffset);
    if (gpsOffset)
        TIFFSetField(tif, TIFFTAG_GPSIFD, gpsOffset);
    if (!source.xmp.empty())
        TIFFSetField(tif, TIFFTAG_XMLPACKET, uint32_t(source.xmp.size()), source.xmp.data());
    if (!source.iptc.empty()) {
        // Kept as 32-bit words, as other writers keep it.
        std::vector<uint32_t> words((source.iptc.size() + 3) / 4, 0);
        std::memcpy(words.data(), source.iptc.data(), source.iptc.size());
        TIFFSetField(tif, TIFFTAG_RICHTIFFIPTC, uint32_t(words.size()), words.data());
    }
    TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
    TIFFSetField(tif, TIFFTAG_DNGBACKWARDVERSION, backward);
    const QByteArray model = cameraModel(source.doc);
    TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, model.constData());
    float matrix[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            matrix[r * 3 + c] = float(colorMatrix[r][c]);
    TIFFSetField(tif, TIFFTAG_COLORMATRIX1, uint16_t(9), matrix);
    TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, kIlluminantD50);
    const float neutral[3] = {1.0f, 1.0f, 1.0f};
    TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, uint16_t(3), neutral);
    TIFFSetField(tif, TIFFTAG_BASELINEEXPOSURE, 0.0);
    uint64_t subIFD[1] = {0};
    TIFFSetField(tif, TIFFTAG_SUBIFD, uint16_t(1), subIFD);
    if (TIFFWriteEncodedStrip(tif, 0, preview.data(), tmsize_t(preview.size())) < 0 || !TIFFWriteDirectory(tif))
        return out.failure(kCodecFailed);

    // The SubIFD: the linear image at full size.
    const uint32_t width = uint32_t(source.bounds.width), height = uint32_t(source.bounds.height);
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, uint32_t(0));
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, kPhotometricLinearRaw);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    const uint32_t band = std::max<uint32_t>(1, uint32_t((size_t(1) << 20) / (size_t(width) * 6)));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, band);
    const int unit = ZNDocGetDensityUnit(source.doc);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, uint16_t(unit == kZNDocDensityUnitInch ? RESUNIT_INCH
                                                      : unit == kZNDocDensityUnitCentimeter ? RESUNIT_CENTIMETER
                                                                                            : RESUNIT_NONE));
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(ZNDocGetDensityX(source.doc)));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(ZNDocGetDensityY(source.doc)));
    const float cropOrigin[2] = {0.0f, 0.0f};
    const float cropSize[2] = {float(width), float(height)};
    TIFFSetField(tif, TIFFTAG_DEFAULTCROPORIGIN, cropOrigin);
    TIFFSetField(tif, TIFFTAG_DEFAULTCROPSIZE, cropSize);
    const float black[3] = {0.0f, 0.0f, 0.0f};
    TIFFSetField(tif, TIFFTAG_BLACKLEVEL, uint16_t(3), black);
    const uint32_t white[3] = {65535, 65535, 65535};
    TIFFSetField(tif, TIFFTAG_WHITELEVEL, uint16_t(3), white);

    const size_t rowBytes = source.rowBytes();
    std::vector<uint8_t> rows(rowBytes * band);
    for (uint32_t y = 0, strip = 0; y < height; y += band, ++strip) {
        if (source.cancelled(int32_t(y)))
            return kCancelled;
        const uint32_t count = std::min(band, height - y);
        if (source.readRows(int32_t(y), int32_t(count), rows.data()) != 0)
            return kCodecFailed;
        linear.apply(reinterpret_cast<uint16_t *>(rows.data()), size_t(width) * count);
        if (TIFFWriteEncodedStrip(tif, strip, rows.data(), tmsize_t(rowBytes * count)) < 0)
            return out.failure(kCodecFailed);
    }
    if (!TIFFWriteDirectory(tif))
        return out.failure(kCodecFailed);
    tiff.reset();
    if (source.cancelled(int32_t(height)))
        return kCancelled;
    return out.error ? out.failure(kCodecFailed) : kOK;
}

} // namespace ZNImageFormatExport
