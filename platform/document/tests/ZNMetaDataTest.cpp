#include "platform/document/ZNMetaData.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNImage.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/document/ZNDocImageReader.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QVariant>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <exiv2/exiv2.hpp>

#include <gtest/gtest.h>

#include <tiffio.h>

#include <cmath>
#include <thread>
#include <unistd.h>

namespace {

// Owns one CF reference.
template <typename T> class CF {
public:
    explicit CF(T ref = nullptr) : mRef(ref) {}
    ~CF()
    {
        if (mRef)
            CFRelease(mRef);
    }
    CF(const CF &) = delete;
    CF &operator=(const CF &) = delete;
    T get() const { return mRef; }
    T *out() { return &mRef; }

private:
    T mRef;
};

// Owns one metadata reference.
class Meta {
public:
    explicit Meta(ZNMetaDataRef ref = ZNMetaDataCreate()) : mRef(ref) {}
    ~Meta() { ZNMetaDataRelease(mRef); }
    Meta(const Meta &) = delete;
    Meta &operator=(const Meta &) = delete;
    ZNMetaDataRef get() const { return mRef; }
    ZNMetaDataRef *out()
    {
        ZNMetaDataRelease(mRef);
        mRef = nullptr;
        return &mRef;
    }

private:
    ZNMetaDataRef mRef;
};

CFStringRef cfString(const QString &text)
{
    return ZNCFStringCreateFromQString(text);
}

CFURLRef fileURL(const QString &path)
{
    CF<CFStringRef> text(cfString(path));
    return CFURLCreateWithFileSystemPath(nullptr, text.get(), kCFURLPOSIXPathStyle, false);
}

QString qString(CFStringRef text)
{
    QString result = ZNCFStringToQString(text);
    if (text)
        CFRelease(text);
    return result;
}

QStringList qStrings(CFArrayRef array)
{
    QStringList list;
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
        list.append(ZNCFStringToQString(static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, i))));
    CFRelease(array);
    return list;
}

CFArrayRef cfStrings(const QStringList &words)
{
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    for (const QString &word : words) {
        CF<CFStringRef> text(cfString(word));
        CFArrayAppendValue(array, text.get());
    }
    return array;
}

CFDataRef cfData(const QByteArray &bytes)
{
    return CFDataCreate(nullptr, reinterpret_cast<const uint8_t *>(bytes.constData()), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A small photo with structure in it, so that a changed scan would show.
void writeJpeg(const QString &path)
{
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 5, (x ^ y) * 3));
    QByteArray bytes;
    ASSERT_EQ(ZNDocEncodeJPEG(image, 85, bytes), 0);
    writeFile(path, bytes);
}

// The entropy-coded scan and what follows it: everything after the start
// of scan marker.
QByteArray scanData(const QByteArray &jpeg)
{
    const int sos = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
    return sos < 0 ? QByteArray() : jpeg.mid(sos);
}

struct FileXmp {
    Exiv2::XmpData xmp;
    Exiv2::ExifData exif;
};

// Reads a file's metadata with exiv2 itself, not through the code under test.
FileXmp readWithExiv2(const QString &path)
{
    ZNDocSetUpExiv2();
    FileXmp result;
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    result.xmp = image->xmpData();
    result.exif = image->exifData();
    return result;
}

std::string xmpValue(const Exiv2::XmpData &xmp, const char *key)
{
    const auto it = xmp.findKey(Exiv2::XmpKey(key));
    return it == xmp.end() ? std::string() : it->toString();
}

QStringList folderListing(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

class ZNMetaDataTest : public ::testing::Test {
protected:
    QString path(const QString &name) const { return mDir.filePath(name); }
    QTemporaryDir mDir;
};

// ---------------------------------------------------------------------------

TEST_F(ZNMetaDataTest, CopyIsIndependentAndRetainKeepsObjectAlive)
{
    Meta original;
    ZNMetaDataSetRating(original.get(), 3);
    ZNMetaDataRef retained = ZNMetaDataRetain(original.get());
    EXPECT_EQ(retained, original.get());

    Meta copy(ZNMetaDataCreateCopy(original.get()));
    ZNMetaDataSetRating(copy.get(), 5);
    EXPECT_EQ(ZNMetaDataGetRating(original.get()), 3);
    EXPECT_EQ(ZNMetaDataGetRating(copy.get()), 5);

    ZNMetaDataRelease(retained);
    EXPECT_EQ(ZNMetaDataGetRating(original.get()), 3);
}

TEST_F(ZNMetaDataTest, NullHandlesAreRefused)
{
    Meta meta;
    CF<CFURLRef> url(fileURL(path("photo.jpg")));
    ZNMetaDataRef out = nullptr;
    CFDataRef merged = nullptr;
    CF<CFDataRef> packet(cfData("<x:xmpmeta xmlns:x='adobe:ns:meta/'/>"));
    bool flag = true;
    EXPECT_EQ(ZNMetaDataCreateFromFile(nullptr, &out), 1005);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(ZNMetaDataMerge(nullptr, meta.get()), 1005);
    EXPECT_EQ(ZNMetaDataMergeXMP(nullptr, packet.get(), &merged), 1005);
    EXPECT_EQ(ZNMetaDataWriteXMPSidecar2(nullptr, url.get(), nullptr, 0, &flag), 1005);
    EXPECT_FALSE(flag);
    EXPECT_EQ(ZNMetaDataWriteXMPSidecar2(meta.get(), nullptr, nullptr, 0), 1005);
    EXPECT_EQ(ZNMetaDataReadXMPSidecar(meta.get(), nullptr), 1005);
    EXPECT_EQ(ZNMetaDataReadXMPSidecarForImage(nullptr, url.get(), 0, &flag), 1005);
    EXPECT_EQ(ZNMetaDataRemoveXMPSidecarForImage(nullptr), 1005);
    EXPECT_EQ(ZNMetaDataReconcile(nullptr), 1005);
    EXPECT_EQ(ZNMetaDataWriteJpeg(url.get(), nullptr, 0), 1005);
    EXPECT_EQ(ZNMetaDataWriteJpeg(nullptr, meta.get(), 0), 1005);
    EXPECT_EQ(ZNMetaDataSetRawXMP(nullptr, packet.get(), 4), 1005);
}

TEST_F(ZNMetaDataTest, ReadingBadFilesGivesTheirCodes)
{
    writeFile(path("garbage.jpg"), QByteArray(300, 'x'));
    writeFile(path("notes.txt"), "not a photo at all, just words\n");
    QDir(mDir.path()).mkdir(QStringLiteral("folder.jpg"));
    const struct {
        const char *name;
        int code;
    } cases[] = {
        {"missing.jpg", 1059},
        {"folder.jpg", 1059},
        {"garbage.jpg", 1003},
        {"notes.txt", 1025},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CF<CFURLRef> url(fileURL(path(QString::fromLatin1(c.name))));
        ZNMetaDataRef out = reinterpret_cast<ZNMetaDataRef>(1);
        EXPECT_EQ(ZNMetaDataCreateFromFile(url.get(), &out), c.code);
        EXPECT_EQ(out, nullptr);
    }
}

// Every typed value survives being written into a JPEG and read back.
TEST_F(ZNMetaDataTest, TypedValuesRoundTripThroughAJpeg)
{
    writeJpeg(path("photo.jpg"));
    CF<CFURLRef> url(fileURL(path("photo.jpg")));

    Meta meta;
    CF<CFStringRef> make(cfString(QStringLiteral("Example Optics")));
    CF<CFStringRef> model(cfString(QStringLiteral("EX-1 Mark II")));
    CF<CFStringRef> label(cfString(QStringLiteral("Red")));
    CF<CFStringRef> exportData(cfString(QStringLiteral("eyJidWlsZCI6IjEuMCJ9")));
    CF<CFStringRef> guid(cfString(QStringLiteral("5B0F2C1E-0000-4000-8000-00000000ABCD")));
    CF<CFArrayRef> words(cfStrings({QStringLiteral("Holiday"), QStringLiteral("Beach")}));
    CF<CFArrayRef> paths(cfStrings({QStringLiteral("Places|Spain|Cádiz")}));
    ZNMetaDataSetMake(meta.get(), make.get());
    ZNMetaDataSetModel(meta.get(), model.get());
    ZNMetaDataDateTime when;
    when.year = 2021;
    when.month = 6;
    when.day = 30;
    when.hour = 23;
    when.minute = 59;
    when.second = 58;
    when.millisecond = 120;
    ZNMetaDataSetDateTime(meta.get(), when, true, -(5 * 3600 + 30 * 60));
    ZNMetaDataSetGPS(meta.get(), 36.5271, -6.2886);
    ZNMetaDataSetOrientation(meta.get(), kZNMetaDataOrientationRotate90CCW);
    ZNMetaDataSetColorSpace(meta.get(), kZNColorProfileStandardAdobeRGB);
    ZNMetaDataSetRating(meta.get(), -1);
    ZNMetaDataSetLabel(meta.get(), label.get());
    ZNMetaDataSetKeywords(meta.get(), words.get());
    ZNMetaDataSetHierarchicalKeywords(meta.get(), paths.get());
    ZNMetaDataSetDimensions(meta.get(), 64, 48);
    ZNMetaDataSetResolution(meta.get(), 300, 240.5);
    ZNMetaDataSetResolutionUnits(meta.get(), kZNMetaDataResolutionUnitCentimeter);
    ZNMetaDataSetExportData(meta.get(), exportData.get());
    ZNMetaDataSetCorvelRef(meta.get(), guid.get());
    ASSERT_EQ(ZNMetaDataWriteJpeg(url.get(), meta.get(), 0), 0);

    Meta read;
    ASSERT_EQ(ZNMetaDataCreateFromFile(url.get(), read.out()), 0);
    ZNMetaDataRef m = read.get();
    EXPECT_EQ(qString(ZNMetaDataGetMakeCopy(m)), QStringLiteral("Example Optics"));
    EXPECT_EQ(qString(ZNMetaDataGetModelCopy(m)), QStringLiteral("EX-1 Mark II"));
    ZNMetaDataDateTime got;
    ASSERT_TRUE(ZNMetaDataGetDateTime(m, &got));
    EXPECT_EQ(std::tie(got.year, got.month, got.day, got.hour, got.minute, got.second, got.millisecond),
              std::make_tuple(2021, 6, 30, 23, 59, 58, 120));
    int32_t offset = 0;
    ASSERT_TRUE(ZNMetaDataGetDateTimeOffset(m, &offset));
    EXPECT_EQ(offset, -(5 * 3600 + 30 * 60));
    double latitude = 0, longitude = 0;
    ASSERT_TRUE(ZNMetaDataGetGPS(m, &latitude, &longitude, nullptr));
    EXPECT_NEAR(latitude, 36.5271, 1e-5);
    EXPECT_NEAR(longitude, -6.2886, 1e-5);
    EXPECT_EQ(qString(ZNMetaDataGetGPSCopy(m, 0)), QStringLiteral("36.527100, -6.288600"));
    EXPECT_EQ(ZNMetaDataGetOrientation(m), kZNMetaDataOrientationRotate90CCW);
    EXPECT_EQ(ZNMetaDataGetColorSpace(m), kZNColorProfileStandardAdobeRGB);
    EXPECT_EQ(ZNMetaDataGetRating(m), -1);
    EXPECT_EQ(qString(ZNMetaDataGetLabelCopy(m)), QStringLiteral("Red"));
    EXPECT_EQ(qStrings(ZNMetaDataGetKeywordsCopy(m)), QStringList({QStringLiteral("Holiday"), QStringLiteral("Beach")}));
    EXPECT_EQ(qStrings(ZNMetaDataGetHierarchicalKeywordsCopy(m)), QStringList({QStringLiteral("Places|Spain|Cádiz")}));
    int32_t width = 0, height = 0;
    ASSERT_TRUE(ZNMetaDataGetDimensions(m, &width, &height));
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    double rx = 0, ry = 0;
    ASSERT_TRUE(ZNMetaDataGetResolution(m, &rx, &ry));
    EXPECT_DOUBLE_EQ(rx, 300);
    EXPECT_DOUBLE_EQ(ry, 240.5);
    EXPECT_EQ(ZNMetaDataGetResolutionUnits(m), kZNMetaDataResolutionUnitCentimeter);
    EXPECT_EQ(qString(ZNMetaDataGetExportDataCopy(m)), QStringLiteral("eyJidWlsZCI6IjEuMCJ9"));
    EXPECT_EQ(qString(ZNMetaDataGetCorvelRefCopy(m)), QStringLiteral("5B0F2C1E-0000-4000-8000-00000000ABCD"));
}

TEST_F(ZNMetaDataTest, ColourSpaceNamesOnlyTheProfilesItKnows)
{
    const struct {
        uint32_t set, expected;
    } cases[] = {
        {kZNColorProfileStandardSRGB, kZNColorProfileStandardSRGB},
        {kZNColorProfileStandardAdobeRGB, kZNColorProfileStandardAdobeRGB},
        {kZNColorProfileStandardProPhoto, 0},
    };
    for (const auto &c : cases) {
        Meta meta;
        ZNMetaDataSetColorSpace(meta.get(), kZNColorProfileStandardAdobeRGB);   // a previous value to replace
        ZNMetaDataSetColorSpace(meta.get(), c.set);
        EXPECT_EQ(ZNMetaDataGetColorSpace(meta.get()), c.expected) << c.set;
    }
}

TEST_F(ZNMetaDataTest, MergeLaysSourceValuesOverTarget)
{
    Meta target, source;
    CF<CFStringRef> make(cfString(QStringLiteral("Target Make")));
    CF<CFStringRef> model(cfString(QStringLiteral("Source Model")));
    ZNMetaDataSetMake(target.get(), make.get());
    ZNMetaDataSetRating(target.get(), 2);
    ZNMetaDataSetModel(source.get(), model.get());
    ZNMetaDataSetRating(source.get(), 5);
    ASSERT_EQ(ZNMetaDataMerge(target.get(), source.get()), 0);
    EXPECT_EQ(qString(ZNMetaDataGetMakeCopy(target.get())), QStringLiteral("Target Make"));
    EXPECT_EQ(qString(ZNMetaDataGetModelCopy(target.get())), QStringLiteral("Source Model"));
    EXPECT_EQ(ZNMetaDataGetRating(target.get()), 5);
    EXPECT_EQ(ZNMetaDataMerge(target.get(), target.get()), 0);
}

// A packet taken from the source file, merged with the edited values and
// kept as kind 4, is what the written file carries: the source's other
// properties survive, the edited values win.
TEST_F(ZNMetaDataTest, MergedXmpOfKindFourReachesTheWrittenFile)
{
    writeJpeg(path("export.jpg"));
    CF<CFURLRef> url(fileURL(path("export.jpg")));
    const QByteArray sourcePacket =
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
        "xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/' "
        "dc:source='film roll 12' xmp:Rating='1' photoshop:Instructions='keep the grain'/>"
        "</rdf:RDF></x:xmpmeta>";
    Meta meta;
    ZNMetaDataSetRating(meta.get(), 4);
    CF<CFDataRef> packet(cfData(sourcePacket));
    CF<CFDataRef> merged;
    ASSERT_EQ(ZNMetaDataMergeXMP(meta.get(), packet.get(), merged.out()), 0);
    ASSERT_NE(merged.get(), nullptr);
    ASSERT_EQ(ZNMetaDataSetRawXMP(meta.get(), merged.get(), kZNMetaDataRawXMPForFile), 0);
    EXPECT_EQ(ZNMetaDataGetXMPForSave(meta.get()), ZNMetaDataGetRawXMP(meta.get(), kZNMetaDataRawXMPForFile));
    ASSERT_NE(ZNMetaDataGetXMPForSave(meta.get()), nullptr);
    ASSERT_EQ(ZNMetaDataWriteJpeg(url.get(), meta.get(), 0), 0);

    const FileXmp file = readWithExiv2(path("export.jpg"));
    EXPECT_EQ(xmpValue(file.xmp, "Xmp.dc.source"), "film roll 12");
    EXPECT_EQ(xmpValue(file.xmp, "Xmp.photoshop.Instructions"), "keep the grain");
    EXPECT_EQ(xmpValue(file.xmp, "Xmp.xmp.Rating"), "4");
}

TEST_F(ZNMetaDataTest, GeneratedXmpHoldsTheObjectsValues)
{
    Meta meta;
    CF<CFStringRef> guid(cfString(QStringLiteral("0C6E1D5A-1111-4222-8333-444455556666")));
    ZNMetaDataSetRating(meta.get(), 3);
    ZNMetaDataSetCorvelRef(meta.get(), guid.get());
    EXPECT_EQ(ZNMetaDataGetXMPForSave(meta.get()), nullptr);
    CF<CFDataRef> packet;
    ASSERT_EQ(ZNMetaDataGetXMP(meta.get(), packet.out()), 0);
    ASSERT_NE(packet.get(), nullptr);

    ZNDocSetUpExiv2();
    Exiv2::XmpData decoded;
    ASSERT_EQ(Exiv2::XmpParser::decode(decoded, std::string(reinterpret_cast<const char *>(CFDataGetBytePtr(packet.get())),
                                                            size_t(CFDataGetLength(packet.get())))),
              0);
    EXPECT_EQ(xmpValue(decoded, "Xmp.xmp.Rating"), "3");
    bool hasGuid = false;
    for (const Exiv2::Xmpdatum &datum : decoded)
        hasGuid = hasGuid || datum.toString() == "0C6E1D5A-1111-4222-8333-444455556666";
    EXPECT_TRUE(hasGuid);
}

TEST_F(ZNMetaDataTest, PacketsThatAreNotXmpAreRefused)
{
    Meta meta;
    CF<CFDataRef> junk(cfData("this is not xml"));
    CF<CFDataRef> broken(cfData("<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF"));
    CFDataRef merged = nullptr;
    EXPECT_EQ(ZNMetaDataMergeXMP(meta.get(), junk.get(), &merged), 1003);
    EXPECT_EQ(ZNMetaDataMergeXMP(meta.get(), broken.get(), &merged), 1003);
    EXPECT_EQ(merged, nullptr);
    EXPECT_EQ(ZNMetaDataSetRawXMP(meta.get(), junk.get(), kZNMetaDataRawXMPForFile), 1003);
    EXPECT_EQ(ZNMetaDataGetRawXMP(meta.get(), kZNMetaDataRawXMPForFile), nullptr);
}

// ---------------------------------------------------------------------------
// Sidecars

TEST_F(ZNMetaDataTest, SidecarIsNamedAfterThePhotoAndFoundAgain)
{
    CF<CFURLRef> image(fileURL(path("IMG_0042.tar.CR2")));
    CF<CFURLRef> sidecar(ZNMetaDataCreateSidecarURLForImage(image.get()));
    CF<CFStringRef> sidecarPath(CFURLCopyFileSystemPath(sidecar.get(), kCFURLPOSIXPathStyle));
    EXPECT_EQ(ZNCFStringToQString(sidecarPath.get()), path("IMG_0042.tar.xmp"));

    Meta meta;
    CF<CFStringRef> label(cfString(QStringLiteral("Green")));
    CF<CFStringRef> suffix(cfString(QStringLiteral("CR2")));
    ZNMetaDataSetLabel(meta.get(), label.get());
    bool written = false;
    ASSERT_EQ(ZNMetaDataWriteXMPSidecar2(meta.get(), sidecar.get(), suffix.get(), 0, &written), 0);
    EXPECT_TRUE(written);
    EXPECT_EQ(xmpValue(readWithExiv2(path("IMG_0042.tar.xmp")).xmp, "Xmp.photoshop.SidecarForExtension"), "CR2");

    // The same values again: the file is left alone.
    ASSERT_EQ(ZNMetaDataWriteXMPSidecar2(meta.get(), sidecar.get(), suffix.get(), 0, &written), 0);
    EXPECT_FALSE(written);

    Meta read;
    bool found = false;
    ASSERT_EQ(ZNMetaDataReadXMPSidecarForImage(read.get(), image.get(), 0, &found), 0);
    EXPECT_TRUE(found);
    EXPECT_EQ(qString(ZNMetaDataGetLabelCopy(read.get())), QStringLiteral("Green"));

    ASSERT_EQ(ZNMetaDataRemoveXMPSidecarForImage(image.get()), 0);
    EXPECT_FALSE(QFileInfo::exists(path("IMG_0042.tar.xmp")));
    EXPECT_EQ(ZNMetaDataRemoveXMPSidecarForImage(image.get()), 0);
    ASSERT_EQ(ZNMetaDataReadXMPSidecarForImage(read.get(), image.get(), 0, &found), 0);
    EXPECT_FALSE(found);
}

TEST_F(ZNMetaDataTest, SidecarKeepsWhatAnotherProgramWroteIntoIt)
{
    writeFile(path("scan.xmp"),
              "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
              "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
              "xmlns:xmp='http://ns.adobe.com/xap/1.0/' dc:source='flatbed' xmp:Rating='1'/>"
              "</rdf:RDF></x:xmpmeta>");
    CF<CFURLRef> sidecar(fileURL(path("scan.xmp")));
    Meta meta;
    ZNMetaDataSetRating(meta.get(), 3);
    ASSERT_EQ(ZNMetaDataWriteXMPSidecar2(meta.get(), sidecar.get(), nullptr, 0), 0);
    const FileXmp file = readWithExiv2(path("scan.xmp"));
    EXPECT_EQ(xmpValue(file.xmp, "Xmp.dc.source"), "flatbed");
    EXPECT_EQ(xmpValue(file.xmp, "Xmp.xmp.Rating"), "3");
}

TEST_F(ZNMetaDataTest, ValuesByKeyFromASidecar)
{
    writeFile(path("pano.xmp"),
              "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
              "<rdf:Description rdf:about='' xmlns:crs='http://ns.adobe.com/camera-raw-settings/1.0/' "
              "xmlns:tiff='http://ns.adobe.com/tiff/1.0/' crs:IsMergedPanorama='True' tiff:Orientation='6'/>"
              "</rdf:RDF></x:xmpmeta>");
    Meta meta;
    CF<CFURLRef> url(fileURL(path("pano.xmp")));
    ASSERT_EQ(ZNMetaDataReadXMPSidecar(meta.get(), url.get()), 0);
    CF<CFStringRef> value;
    ASSERT_TRUE(ZNMetaDataGetStringValue(meta.get(), kZNMetaDataIsMergedPanorama, kZNMetaDataValueText, value.out()));
    EXPECT_EQ(ZNCFStringToQString(value.get()), QStringLiteral("True"));
    // The sidecar's orientation is the one the photo is shown in.
    EXPECT_EQ(ZNMetaDataGetOrientation(meta.get()), kZNMetaDataOrientationRotate90CW);
    CF<CFStringRef> stored, text;
    ASSERT_TRUE(ZNMetaDataGetStringValue(meta.get(), "Exif.Image.Orientation", kZNMetaDataValueStored, stored.out()));
    ASSERT_TRUE(ZNMetaDataGetStringValue(meta.get(), "Exif.Image.Orientation", kZNMetaDataValueText, text.out()));
    EXPECT_EQ(ZNCFStringToQString(stored.get()), QStringLiteral("6"));
    EXPECT_NE(ZNCFStringToQString(text.get()), QStringLiteral("6"));
    const QString shown = qString(ZNMetaDataShowCopy(meta.get(), kZNMetaDataValueText));
    EXPECT_TRUE(shown.contains(QStringLiteral("Xmp.crs.IsMergedPanorama: True\n"))) << shown.toStdString();
    CFStringRef none = nullptr;
    EXPECT_FALSE(ZNMetaDataGetStringValue(meta.get(), "Xmp.dc.title", kZNMetaDataValueText, &none));
    EXPECT_FALSE(ZNMetaDataGetStringValue(meta.get(), "Exif.Nonsense.Tag", kZNMetaDataValueText, &none));
    EXPECT_EQ(none, nullptr);
}

TEST_F(ZNMetaDataTest, ReadingBadSidecarsGivesTheirCodes)
{
    writeFile(path("empty.xmp"), QByteArray());
    writeFile(path("text.xmp"), "rating = 5\n");
    const struct {
        const char *name;
        int code;
    } cases[] = {{"none.xmp", 1059}, {"empty.xmp", 1003}, {"text.xmp", 1003}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Meta meta;
        CF<CFURLRef> url(fileURL(path(QString::fromLatin1(c.name))));
        EXPECT_EQ(ZNMetaDataReadXMPSidecar(meta.get(), url.get()), c.code);
    }
    Meta meta;
    CF<CFURLRef> inMissingFolder(fileURL(path("no/such/folder/photo.xmp")));
    EXPECT_EQ(ZNMetaDataWriteXMPSidecar2(meta.get(), inMissingFolder.get(), nullptr, 0), 1001);
}

// The photo was keyworded in a hierarchy; the sidecar (edited elsewhere
// later) moved it to another one. After reconciling, the sidecar's
// hierarchy wins and the flat keywords follow it.
TEST_F(ZNMetaDataTest, SidecarKeywordHierarchyWinsAfterReconcile)
{
    writeJpeg(path("trip.jpg"));
    CF<CFURLRef> image(fileURL(path("trip.jpg")));
    {
        Meta embedded;
        CF<CFArrayRef> words(cfStrings({QStringLiteral("Places"), QStringLiteral("France"), QStringLiteral("Paris"),
                                        QStringLiteral("Holiday")}));
        CF<CFArrayRef> paths(cfStrings({QStringLiteral("Places|France|Paris")}));
        ZNMetaDataSetKeywords(embedded.get(), words.get());
        ZNMetaDataSetHierarchicalKeywords(embedded.get(), paths.get());
        ASSERT_EQ(ZNMetaDataWriteJpeg(image.get(), embedded.get(), 0), 0);
    }
    {
        Meta edited;
        CF<CFArrayRef> paths(cfStrings({QStringLiteral("Places|Italy|Rome")}));
        ZNMetaDataSetHierarchicalKeywords(edited.get(), paths.get());
        CF<CFURLRef> sidecar(ZNMetaDataCreateSidecarURLForImage(image.get()));
        ASSERT_EQ(ZNMetaDataWriteXMPSidecar2(edited.get(), sidecar.get(), nullptr, 0), 0);
    }
    ASSERT_TRUE(QFileInfo::exists(path("trip.xmp")));

    Meta meta;
    ASSERT_EQ(ZNMetaDataCreateFromFile(image.get(), meta.out()), 0);
    bool found = false;
    ASSERT_EQ(ZNMetaDataReadXMPSidecarForImage(meta.get(), image.get(), 0, &found), 0);
    ASSERT_TRUE(found);
    ASSERT_EQ(ZNMetaDataReconcile(meta.get()), 0);

    EXPECT_EQ(qStrings(ZNMetaDataGetHierarchicalKeywordsCopy(meta.get())),
              QStringList({QStringLiteral("Places|Italy|Rome")}));
    const QStringList words = qStrings(ZNMetaDataGetKeywordsCopy(meta.get()));
    for (const char *word : {"Places", "Italy", "Rome", "Holiday"})
        EXPECT_TRUE(words.contains(QLatin1String(word))) << word << " in " << words.join(',').toStdString();
    for (const char *word : {"France", "Paris"})
        EXPECT_FALSE(words.contains(QLatin1String(word))) << word;
}

// ---------------------------------------------------------------------------
// Writing into JPEGs

TEST_F(ZNMetaDataTest, WriteJpegKeepsThePixels)
{
    writeJpeg(path("keep.jpg"));
    const QByteArray before = readFile(path("keep.jpg"));
    QImage decodedBefore;
    ASSERT_EQ(ZNDocReadImage(path("keep.jpg"), QSize(), decodedBefore), 0);

    Meta meta;
    CF<CFArrayRef> words(cfStrings({QStringLiteral("unchanged pixels")}));
    ZNMetaDataSetKeywords(meta.get(), words.get());
    ZNMetaDataSetRating(meta.get(), 2);
    CF<CFURLRef> url(fileURL(path("keep.jpg")));
    ASSERT_EQ(ZNMetaDataWriteJpeg(url.get(), meta.get(), 0), 0);

    const QByteArray after = readFile(path("keep.jpg"));
    EXPECT_NE(after, before);
    ASSERT_FALSE(scanData(before).isEmpty());
    EXPECT_EQ(scanData(after), scanData(before));
    QImage decodedAfter;
    ASSERT_EQ(ZNDocReadImage(path("keep.jpg"), QSize(), decodedAfter), 0);
    EXPECT_EQ(decodedAfter, decodedBefore);
    EXPECT_EQ(folderListing(mDir.path()), QStringList({QStringLiteral("keep.jpg")}));
}

// A failed write leaves the folder as it was: the original file untouched
// and no temporary file behind.
TEST_F(ZNMetaDataTest, FailedWriteJpegLeavesNothingBehind)
{
    QImage png(8, 8, QImage::Format_RGB32);
    png.fill(Qt::blue);
    ASSERT_TRUE(png.save(path("picture.png"), "PNG"));
    QFile::copy(path("picture.png"), path("png-named.jpg"));
    writeFile(path("broken.jpg"), QByteArray("\xFF\xD8\xFF\xE0 this is where the scan would be", 36));
    const QStringList listing = folderListing(mDir.path());

    Meta meta;
    ZNMetaDataSetRating(meta.get(), 5);
    const struct {
        const char *name;
        int code;
    } cases[] = {
        {"missing.jpg", 1059},
        {"picture.png", 1025},
        {"png-named.jpg", 1025},
        {"broken.jpg", 1003},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = readFile(path(QString::fromLatin1(c.name)));
        CF<CFURLRef> url(fileURL(path(QString::fromLatin1(c.name))));
        EXPECT_EQ(ZNMetaDataWriteJpeg(url.get(), meta.get(), 0), c.code);
        EXPECT_EQ(readFile(path(QString::fromLatin1(c.name))), before);
        EXPECT_EQ(folderListing(mDir.path()), listing);
    }
}

TEST_F(ZNMetaDataTest, WriteJpegInReadOnlyFolderLeavesNothingBehind)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    QDir(mDir.path()).mkdir(QStringLiteral("locked"));
    const QString folder = path(QStringLiteral("locked"));
    writeJpeg(folder + QStringLiteral("/photo.jpg"));
    const QByteArray before = readFile(folder + QStringLiteral("/photo.jpg"));
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    Meta meta;
    ZNMetaDataSetRating(meta.get(), 5);
    CF<CFURLRef> url(fileURL(folder + QStringLiteral("/photo.jpg")));
    EXPECT_EQ(ZNMetaDataWriteJpeg(url.get(), meta.get(), 0), 1001);
    EXPECT_EQ(folderListing(folder), QStringList({QStringLiteral("photo.jpg")}));
    EXPECT_EQ(readFile(folder + QStringLiteral("/photo.jpg")), before);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A small 8-bit RGB TIFF, as a DNG is structured.
void writeTiff(const QString &path)
{
    TIFF *tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    ASSERT_NE(tiff, nullptr);
    const int width = 16, height = 8;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    std::vector<uint8_t> row(width * 3);
    for (int y = 0; y < height; ++y) {
        for (int i = 0; i < width * 3; ++i)
            row[i] = uint8_t(i * 5 + y * 31);
        TIFFWriteScanline(tiff, row.data(), y, 0);
    }
    TIFFClose(tiff);
}

QByteArray tiffPixels(const QString &path)
{
    QByteArray pixels;
    TIFF *tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tiff)
        return pixels;
    const tmsize_t size = TIFFScanlineSize(tiff);
    uint32_t height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    QByteArray row(int(size), 0);
    for (uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(tiff, row.data(), y, 0) < 0)
            break;
        pixels += row;
    }
    TIFFClose(tiff);
    return pixels;
}

TEST_F(ZNMetaDataTest, MergeDngLaysThePacketOverTheFilesXmp)
{
    writeTiff(path("raw.dng"));
    const QByteArray pixels = tiffPixels(path("raw.dng"));
    ASSERT_FALSE(pixels.isEmpty());
    CF<CFURLRef> url(fileURL(path("raw.dng")));
    Meta meta;
    ZNMetaDataSetRating(meta.get(), 4);
    CF<CFDataRef> packet;
    ASSERT_EQ(ZNMetaDataGetXMP(meta.get(), packet.out()), 0);
    ASSERT_EQ(ZNMetaDataMergeDng(url.get(), packet.get()), 0);
    EXPECT_EQ(xmpValue(readWithExiv2(path("raw.dng")).xmp, "Xmp.xmp.Rating"), "4");
    EXPECT_EQ(tiffPixels(path("raw.dng")), pixels);

    writeJpeg(path("not-a.dng"));
    CF<CFURLRef> jpeg(fileURL(path("not-a.dng")));
    EXPECT_EQ(ZNMetaDataMergeDng(jpeg.get(), packet.get()), 1025);
    CF<CFDataRef> junk(cfData("no xmp here"));
    EXPECT_EQ(ZNMetaDataMergeDng(url.get(), junk.get()), 1003);
}

TEST(ZNMetaDataLabelTest, ColourLabelNamesHaveColours)
{
    for (const char *name : {"Red", "yellow", "GREEN", "Blue", "Purple"}) {
        CF<CFStringRef> text(cfString(QLatin1String(name)));
        int32_t r = -1, g = -1, b = -1, a = -1;
        EXPECT_EQ(ZNMetaDataGetColorFromString(text.get(), &r, &g, &b, &a), 0) << name;
        EXPECT_EQ(a, 255) << name;
        EXPECT_TRUE(r >= 0 && r <= 255 && g >= 0 && g <= 255 && b >= 0 && b <= 255) << name;
    }
    CF<CFStringRef> red(cfString(QStringLiteral("Red")));
    int32_t r = 0, g = 0, b = 0;
    ASSERT_EQ(ZNMetaDataGetColorFromString(red.get(), &r, &g, &b, nullptr), 0);
    EXPECT_GT(r, std::max(g, b));
    CF<CFStringRef> other(cfString(QStringLiteral("Mauve")));
    EXPECT_EQ(ZNMetaDataGetColorFromString(other.get(), &r, &g, &b, nullptr), 1025);
    EXPECT_EQ(ZNMetaDataGetColorFromString(nullptr, &r, &g, &b, nullptr), 1005);
}

// ---------------------------------------------------------------------------
// Orientation arithmetic

// Where the stored picture's first row and first column end up when shown,
// as the EXIF standard words each orientation: sides 0 top, 1 right,
// 2 bottom, 3 left.
struct Sides {
    int row, column;
    bool operator==(const Sides &o) const { return row == o.row && column == o.column; }
};

Sides sidesOf(int orientation)
{
    static const Sides table[9] = {{0, 3}, {0, 3}, {0, 1}, {2, 1}, {2, 3}, {3, 0}, {1, 0}, {1, 2}, {3, 2}};
    return table[orientation];
}

// Turning the shown picture moves every side: clockwise top -> right.
Sides turned(Sides s, int direction)
{
    auto move = [direction](int side) {
        switch (direction) {
        case kZNMetaDataRotateCW:
            return (side + 1) % 4;
        case kZNMetaDataRotateCCW:
            return (side + 3) % 4;
        case kZNMetaDataRotate180:
            return (side + 2) % 4;
        case kZNMetaDataFlipHorizontal:
            return side % 2 == 1 ? 4 - side : side;
        case kZNMetaDataFlipVertical:
            return side % 2 == 0 ? 2 - side : side;
        default:
            return side;
        }
    };
    return {move(s.row), move(s.column)};
}

TEST(ZNMetaDataOrientationTest, TurnsFollowWhereTheStoredRowsAndColumnsGo)
{
    for (int orientation = 1; orientation <= 8; ++orientation) {
        for (int direction : {kZNMetaDataRotateNone, kZNMetaDataRotateCW, kZNMetaDataRotateCCW, kZNMetaDataRotate180,
                              kZNMetaDataFlipHorizontal, kZNMetaDataFlipVertical}) {
            const int result = ZNMetaDataCalculateOrientation(ZNMetaDataOrientation(orientation), direction);
            EXPECT_EQ(sidesOf(result), turned(sidesOf(orientation), direction))
                << "orientation " << orientation << " direction " << direction << " gave " << result;
        }
    }
}

TEST(ZNMetaDataOrientationTest, KnownTurns)
{
    const struct {
        int from, direction, to;
    } cases[] = {
        {1, kZNMetaDataRotateCW, 6},  {6, kZNMetaDataRotateCW, 3},  {3, kZNMetaDataRotateCW, 8},
        {8, kZNMetaDataRotateCW, 1},  {1, kZNMetaDataRotateCCW, 8}, {6, kZNMetaDataRotateCCW, 1},
        {1, kZNMetaDataRotate180, 3}, {0, kZNMetaDataRotateCW, 6},  {2, kZNMetaDataRotateCW, 7},
        {5, kZNMetaDataRotateCCW, 4}, {4, 99, 4},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ZNMetaDataCalculateOrientation(ZNMetaDataOrientation(c.from), c.direction), c.to)
            << c.from << " turned " << c.direction;
}

TEST(ZNMetaDataOrientationTest, DirectionBetweenOrientationsLeadsFromOneToTheOther)
{
    for (int from = 0; from <= 8; ++from) {
        for (int to = 0; to <= 8; ++to) {
            const int direction = ZNMetaDataCalcRotateDirection(ZNMetaDataOrientation(from), ZNMetaDataOrientation(to));
            EXPECT_EQ(ZNMetaDataCalculateOrientation(ZNMetaDataOrientation(from), direction), to == 0 ? 1 : to)
                << from << " -> " << to;
        }
    }
    EXPECT_EQ(ZNMetaDataCalcRotateDirection(kZNMetaDataOrientationNormal, kZNMetaDataOrientationRotate90CW),
              kZNMetaDataRotateCW);
    EXPECT_EQ(ZNMetaDataCalcRotateDirection(kZNMetaDataOrientationRotate90CW, kZNMetaDataOrientationNormal),
              kZNMetaDataRotateCCW);
    EXPECT_EQ(ZNMetaDataCalcRotateDirection(kZNMetaDataOrientationRotate180, kZNMetaDataOrientationNormal),
              kZNMetaDataRotate180);
    EXPECT_EQ(ZNMetaDataCalcRotateDirection(kZNMetaDataOrientationUnknown, kZNMetaDataOrientationNormal),
              kZNMetaDataRotateNone);
}

// ---------------------------------------------------------------------------
// Dictionaries handed over by another program

CFTypeRef cfValue(const QVariant &value)
{
    return ZNCFCreateFromVariant(value);
}

QString stringValue(ZNMetaDataRef meta, const char *key)
{
    CFStringRef value = nullptr;
    return ZNMetaDataGetStringValue(meta, key, kZNMetaDataValueText, &value) ? qString(value) : QStringLiteral("<none>");
}

// The hand-over road: dictionaries loaded, written as a sidecar, read back
// into a new object and reconciled; each namespace's values arrive where a
// file's would be.
TEST_F(ZNMetaDataTest, DictionariesReachTheSidecarAndComeBack)
{
    const struct {
        int32_t kind;
        QVariantMap values;
    } loads[] = {
        {kZNMetaDataDictionaryXmp, {{"Rating", 4}, {"Label", "Red"}}},
        {kZNMetaDataDictionaryLightroom, {{"hierarchicalSubject", QStringList{"Places|France|Paris"}}}},
        {kZNMetaDataDictionaryPhotoshop, {{"City", "Paris"}, {"Headline", "Rooftops"}}},
        {kZNMetaDataDictionaryIptc,
         {{"Location", "Montmartre"}, {"CreatorContactInfo", QVariantMap{{"CiEmailWork", "me@example.org"}}}}},
        {kZNMetaDataDictionaryExif,
         {{"ISOSpeedRatings", QVariantList{400}},
          {"FNumber", "18/10"},
          {"ExposureTime", "1/250"},
          {"GPSLatitude", "48,51.4938N"},
          {"GPSLongitude", "2,17.67W"},
          {"Flash", QVariantMap{{"Fired", true}}}}},
    };
    Meta loaded;
    for (const auto &load : loads) {
        SCOPED_TRACE(load.kind);
        CF<CFTypeRef> dictionary(cfValue(load.values));
        EXPECT_EQ(ZNMetaDataLoadCFDictionary(loaded.get(), static_cast<CFDictionaryRef>(dictionary.get()), load.kind),
                  0);
    }
    CF<CFURLRef> sidecar(fileURL(path(QStringLiteral("IMG_1.corvelx"))));
    bool written = false;
    ASSERT_EQ(ZNMetaDataWriteXMPSidecar2(loaded.get(), sidecar.get(), nullptr, 0, &written), 0);
    EXPECT_TRUE(written);

    Meta back;
    ASSERT_EQ(ZNMetaDataReadXMPSidecar(back.get(), sidecar.get()), 0);
    ASSERT_EQ(ZNMetaDataReconcile(back.get()), 0);
    EXPECT_EQ(ZNMetaDataGetRating(back.get()), 4);
    EXPECT_EQ(qString(ZNMetaDataGetLabelCopy(back.get())), QStringLiteral("Red"));
    EXPECT_EQ(qStrings(ZNMetaDataGetHierarchicalKeywordsCopy(back.get())), QStringList{"Places|France|Paris"});
    EXPECT_EQ(qStrings(ZNMetaDataGetKeywordsCopy(back.get())), (QStringList{"Places", "France", "Paris"}));
    EXPECT_EQ(stringValue(back.get(), "Xmp.photoshop.City"), QStringLiteral("Paris"));
    EXPECT_EQ(stringValue(back.get(), "Xmp.iptc.Location"), QStringLiteral("Montmartre"));
    // The camera values of a sidecar alone.
    ZNMetaDataExposure exposure;
    ASSERT_TRUE(ZNMetaDataGetExposure(back.get(), &exposure));
    EXPECT_EQ(exposure.iso, 400);
    EXPECT_DOUBLE_EQ(exposure.fNumber, 1.8);
    EXPECT_DOUBLE_EQ(exposure.exposureTime, 1.0 / 250);
    double latitude = 0, longitude = 0;
    ASSERT_TRUE(ZNMetaDataGetGPS(back.get(), &latitude, &longitude, nullptr));
    EXPECT_NEAR(latitude, 48.858230, 1e-6);
    EXPECT_NEAR(longitude, -2.2945, 1e-6);

    // What another program finds in the sidecar: arrays of the kind the
    // property is, structures with their fields.
    const Exiv2::XmpData xmp = readWithExiv2(path(QStringLiteral("IMG_1.corvelx"))).xmp;
    const auto iso = xmp.findKey(Exiv2::XmpKey("Xmp.exif.ISOSpeedRatings"));
    ASSERT_NE(iso, xmp.end());
    EXPECT_EQ(iso->typeId(), Exiv2::xmpSeq);
    EXPECT_EQ(iso->toString(0), "400");
    EXPECT_EQ(xmpValue(xmp, "Xmp.exif.FNumber"), "18/10");
    EXPECT_EQ(xmpValue(xmp, "Xmp.exif.Flash/exif:Fired"), "True");
    EXPECT_EQ(xmpValue(xmp, "Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiEmailWork"), "me@example.org");
    EXPECT_EQ(xmpValue(xmp, "Xmp.photoshop.Headline"), "Rooftops");
}

// Dictionaries come from another program: their texts stay texts, names
// that are not XML names are dropped, and wrong arguments are refused.
TEST_F(ZNMetaDataTest, DictionaryTextCannotBecomeMarkup)
{
    Meta meta;
    const QVariantMap values = {
        {"Label", "</xmp:Label><xmp:Rating>5</xmp:Rating><xmp:Label>"},
        {"Nickname\"><xmp:Rating>5</xmp:Rating><x", "y"},
        {"bad name", "z"},
        {"Identifier", QByteArray("raw bytes")},
    };
    CF<CFTypeRef> dictionary(cfValue(values));
    ASSERT_EQ(ZNMetaDataLoadCFDictionary(meta.get(), static_cast<CFDictionaryRef>(dictionary.get()),
                                         kZNMetaDataDictionaryXmp),
              0);
    EXPECT_EQ(qString(ZNMetaDataGetLabelCopy(meta.get())), values.value("Label").toString());
    EXPECT_EQ(stringValue(meta.get(), "Xmp.xmp.Rating"), QStringLiteral("<none>"));
    EXPECT_EQ(stringValue(meta.get(), "Xmp.xmp.Identifier"), QStringLiteral("<none>"));

    CF<CFTypeRef> array(cfValue(QVariantList{1, 2}));
    EXPECT_EQ(ZNMetaDataLoadCFDictionary(meta.get(), static_cast<CFDictionaryRef>(dictionary.get()), 3), 1025);
    EXPECT_EQ(ZNMetaDataLoadCFDictionary(meta.get(), static_cast<CFDictionaryRef>(array.get()),
                                         kZNMetaDataDictionaryXmp),
              1005);
    EXPECT_EQ(ZNMetaDataLoadCFDictionary(nullptr, static_cast<CFDictionaryRef>(dictionary.get()),
                                         kZNMetaDataDictionaryXmp),
              1005);
}

// ---------------------------------------------------------------------------
// Thumbnails of written files

ZNImageRef filledImage(int width, int height, int depth, int planes, int model, int transparency = 0)
{
    ZNImageRef image = nullptr;
    if (ZNImageCreateWithParams2(ZNRect{10, 20, width, height}, depth, planes, model, transparency, 0, &image) == 0)
        ZNImageFill(image, 0.5);
    return image;
}

QSize exifThumbnailSize(const QString &jpegPath)
{
    Exiv2::ExifData exif = readWithExiv2(jpegPath).exif;
    const Exiv2::DataBuf thumbnail = Exiv2::ExifThumbC(exif).copy();
    if (thumbnail.size_ == 0)
        return QSize();
    QImage image;
    if (ZNDocDecodeImageData(QByteArray(reinterpret_cast<const char *>(thumbnail.pData_), thumbnail.size_), QSize(),
                             image) != 0)
        return QSize(-2, -2);   // not a picture
    return image.size();
}

TEST_F(ZNMetaDataTest, ThumbnailReachesTheWrittenFile)
{
    const struct {
        const char *name;
        int width, height, depth, planes, model, transparency;
        int code;
        QSize written;   // invalid: none
    } cases[] = {
        {"8-bit RGB, scaled down", 320, 240, 8, 3, kZNImageModelRGB, 0, 0, QSize(160, 120)},
        {"16-bit grey, kept", 100, 50, 16, 1, kZNImageModelGray, 0, 0, QSize(100, 50)},
        {"RGB with transparency", 160, 120, 8, 4, kZNImageModelRGB, 1, 0, QSize(160, 120)},
        {"CMYK", 160, 120, 8, 4, kZNImageModelCMYK, 0, 1025, QSize()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ZNImageRef image = filledImage(c.width, c.height, c.depth, c.planes, c.model, c.transparency);
        ASSERT_NE(image, nullptr);
        Meta meta;
        EXPECT_EQ(ZNMetaDataSetThumbnail(meta.get(), image), c.code);
        ZNImageRelease(image);
        // Copies carry it along.
        Meta copy(ZNMetaDataCreateCopy(meta.get()));
        writeJpeg(path(QStringLiteral("photo.jpg")));
        CF<CFURLRef> url(fileURL(path(QStringLiteral("photo.jpg"))));
        ASSERT_EQ(ZNMetaDataWriteJpeg(url.get(), copy.get(), 0), 0);
        EXPECT_EQ(exifThumbnailSize(path(QStringLiteral("photo.jpg"))), c.written);
    }

    // A null image takes it away again.
    ZNImageRef image = filledImage(64, 48, 8, 3, kZNImageModelRGB);
    Meta meta;
    ASSERT_EQ(ZNMetaDataSetThumbnail(meta.get(), image), 0);
    ZNImageRelease(image);
    ASSERT_EQ(ZNMetaDataSetThumbnail(meta.get(), nullptr), 0);
    writeJpeg(path(QStringLiteral("none.jpg")));
    CF<CFURLRef> url(fileURL(path(QStringLiteral("none.jpg"))));
    ASSERT_EQ(ZNMetaDataWriteJpeg(url.get(), meta.get(), 0), 0);
    EXPECT_EQ(exifThumbnailSize(path(QStringLiteral("none.jpg"))), QSize());
    EXPECT_EQ(ZNMetaDataSetThumbnail(nullptr, nullptr), 1005);
}

// ---------------------------------------------------------------------------
// Real photos

QString testPhoto(const char *name)
{
    const QString path = QStringLiteral(HD_TESTDATA_DIR "/photos/") + QLatin1String(name);
    return QFileInfo::exists(path) ? path : QString();
}

TEST(ZNMetaDataPhotoTest, CameraValuesOfRealPhotos)
{
    const struct {
        const char *name;
        const char *make, *model;
        ZNMetaDataDateTime date;
        int orientation;
        int iso;
        bool gps;
    } cases[] = {
        {"olympus_pen_e-p3_iso1600.jpg", "OLYMPUS IMAGING CORP.", "E-P3", {2013, 8, 27, 19, 45, 23, 0}, 1, 1600, false},
        {"canon_powershot_sx60hs_iso800_night_orient6.jpg", "Canon", "Canon PowerShot SX60 HS",
         {2015, 2, 9, 22, 47, 44, 0}, 6, 800, false},
        {"apple_iphone4_iso500_gps.jpg", "Apple", "iPhone 4", {2011, 1, 13, 14, 33, 39, 0}, 0, 500, true},
    };
    int read = 0;
    for (const auto &c : cases) {
        const QString path = testPhoto(c.name);
        if (path.isEmpty())
            continue;
        SCOPED_TRACE(c.name);
        ++read;
        CF<CFURLRef> url(fileURL(path));
        Meta meta;
        ASSERT_EQ(ZNMetaDataCreateFromFile(url.get(), meta.out()), 0);
        EXPECT_EQ(qString(ZNMetaDataGetMakeCopy(meta.get())), QLatin1String(c.make));
        EXPECT_EQ(qString(ZNMetaDataGetModelCopy(meta.get())), QLatin1String(c.model));
        ZNMetaDataDateTime date;
        ASSERT_TRUE(ZNMetaDataGetDateTime(meta.get(), &date));
        EXPECT_EQ(std::tie(date.year, date.month, date.day, date.hour, date.minute, date.second),
                  std::tie(c.date.year, c.date.month, c.date.day, c.date.hour, c.date.minute, c.date.second));
        if (c.orientation)
            EXPECT_EQ(ZNMetaDataGetOrientation(meta.get()), c.orientation);
        ZNMetaDataExposure exposure;
        ASSERT_TRUE(ZNMetaDataGetExposure(meta.get(), &exposure));
        EXPECT_EQ(exposure.iso, c.iso);
        EXPECT_GT(exposure.exposureTime, 0);
        EXPECT_EQ(ZNMetaDataGetGPS(meta.get(), nullptr, nullptr, nullptr), c.gps);
        int32_t width = 0, height = 0;
        EXPECT_TRUE(ZNMetaDataGetDimensions(meta.get(), &width, &height));
    }
    if (read == 0)
        GTEST_SKIP() << "no test photos";
}

// HEIC files: libheif finds the primary picture's Exif and XMP blocks. The
// pixel size is the stored one; the orientation is the Exif one (turning
// the pixels is the document reader's business).
TEST(ZNMetaDataPhotoTest, HeicCameraValues)
{
    const struct {
        const char *name;
        const char *model;
        ZNMetaDataDateTime date;
        int orientation;
        int32_t width, height;
        const char *xmpKey, *xmpValue;
    } cases[] = {
        {"apple_iphonexr_iso400_gps_orient6.heic", "iPhone XR", {2019, 8, 21, 11, 21, 36, 0}, 6, 4032, 3024,
         "Xmp.xmp.CreateDate", "2019-08-21T11:21:36"},
        {"apple_iphone11promax_gps.heic", "iPhone 11 Pro Max", {2021, 4, 11, 15, 47, 53, 0}, 0, 2566, 3313,
         "Xmp.xmp.CreatorTool", "14.4.2"},
    };
    int read = 0;
    for (const auto &c : cases) {
        const QString path = testPhoto(c.name);
        if (path.isEmpty())
            continue;
        SCOPED_TRACE(c.name);
        ++read;
        CF<CFURLRef> url(fileURL(path));
        Meta meta;
        ASSERT_EQ(ZNMetaDataCreateFromFile(url.get(), meta.out()), 0);
        EXPECT_EQ(qString(ZNMetaDataGetMakeCopy(meta.get())), QStringLiteral("Apple"));
        EXPECT_EQ(qString(ZNMetaDataGetModelCopy(meta.get())), QLatin1String(c.model));
        ZNMetaDataDateTime date;
        ASSERT_TRUE(ZNMetaDataGetDateTime(meta.get(), &date));
        EXPECT_EQ(std::tie(date.year, date.month, date.day, date.hour, date.minute, date.second),
                  std::tie(c.date.year, c.date.month, c.date.day, c.date.hour, c.date.minute, c.date.second));
        if (c.orientation)
            EXPECT_EQ(ZNMetaDataGetOrientation(meta.get()), c.orientation);
        EXPECT_TRUE(ZNMetaDataGetGPS(meta.get(), nullptr, nullptr, nullptr));
        ZNMetaDataExposure exposure;
        EXPECT_TRUE(ZNMetaDataGetExposure(meta.get(), &exposure));
        EXPECT_GT(exposure.iso, 0);
        int32_t width = 0, height = 0;
        EXPECT_TRUE(ZNMetaDataGetDimensions(meta.get(), &width, &height));
        EXPECT_EQ(std::tie(width, height), std::tie(c.width, c.height));
        CFStringRef value = nullptr;
        ASSERT_TRUE(ZNMetaDataGetStringValue(meta.get(), c.xmpKey, kZNMetaDataValueStored, &value));
        EXPECT_EQ(qString(value), QLatin1String(c.xmpValue));
        EXPECT_NE(ZNMetaDataGetRawXMP(meta.get(), kZNMetaDataRawXMPSource), nullptr);
    }
    if (read == 0)
        GTEST_SKIP() << "no HEIC test photo";
}

// A HEIC cut short or with a damaged container is damaged, not unknown.
TEST_F(ZNMetaDataTest, DamagedHeicFilesAreDamaged)
{
    const QByteArray heic = readFile(testPhoto("apple_iphonexr_iso400_gps_orient6.heic"));
    if (heic.isEmpty())
        GTEST_SKIP() << "no HEIC test photo";
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"header only", heic.left(32)},
        {"cut in its boxes", heic.left(600)},
        {"boxes overwritten", heic.left(24) + QByteArray(4000, '\xff')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path(QStringLiteral("damaged.heic")), c.bytes);
        CF<CFURLRef> url(fileURL(path(QStringLiteral("damaged.heic"))));
        Meta meta;
        EXPECT_EQ(ZNMetaDataCreateFromFile(url.get(), meta.out()), 1003);
        EXPECT_EQ(meta.get(), nullptr);
    }
}

// Objects are independent: threads reading photos and writing sidecars at
// the same time share only exiv2's process-wide state.
TEST_F(ZNMetaDataTest, ThreadsReadAndWriteAtOnce)
{
    writeJpeg(path("shared.jpg"));
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([this, t, &failures] {
            for (int i = 0; i < 10; ++i) {
                CF<CFURLRef> image(fileURL(path(QStringLiteral("shared.jpg"))));
                ZNMetaDataRef meta = nullptr;
                if (ZNMetaDataCreateFromFile(image.get(), &meta) != 0) {
                    ++failures;
                    continue;
                }
                ZNMetaDataSetRating(meta, (t + i) % 6);
                CF<CFURLRef> sidecar(fileURL(path(QStringLiteral("thread%1.xmp").arg(t))));
                if (ZNMetaDataWriteXMPSidecar2(meta, sidecar.get(), nullptr, 0) != 0 ||
                    ZNMetaDataReadXMPSidecar(meta, sidecar.get()) != 0 ||
                    ZNMetaDataGetRating(meta) != (t + i) % 6)
                    ++failures;
                ZNMetaDataRelease(meta);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace

// Every value of real camera files, read by several threads at once, is
// what one thread alone reads. Printing maker-note values (lens names)
// reaches exiv2's process-wide configuration lookup; under the thread
// checker this is where unguarded global state shows.
TEST(ZNMetaDataThreadsTest, RealPhotosReadAtOnceGiveWhatOneThreadReads)
{
    QStringList paths;
    for (const char *name : {"canon_powershot_sx60hs_iso800_night_orient6.jpg", "canon_eos_1300d_iso400_underexposed.jpg",
                             "olympus_pen_e-p3_iso1600.jpg", "apple_iphonexr_iso400_gps_orient6.heic"}) {
        if (!testPhoto(name).isEmpty())
            paths.append(testPhoto(name));
    }
    const QString raw = QStringLiteral(HD_TESTDATA_DIR "/raw/partial/canon_eos-1ds_mk3_head.cr2");
    if (QFileInfo::exists(raw))
        paths.append(raw);
    if (paths.isEmpty())
        GTEST_SKIP() << "no test photos";

    auto describe = [](const QString &path) {
        CF<CFURLRef> url(fileURL(path));
        Meta meta;
        if (ZNMetaDataCreateFromFile(url.get(), meta.out()) != 0)
            return QStringLiteral("unreadable");
        return qString(ZNMetaDataGetLensModelCopy(meta.get())) + QLatin1Char('\n') +
               qString(ZNMetaDataShowCopy(meta.get(), kZNMetaDataValueText));
    };
    QStringList expected;
    for (const QString &path : paths)
        expected.append(describe(path));

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 3; ++i) {
                const int which = (t + i) % int(paths.size());
                if (describe(paths[which]) != expected[which])
                    ++mismatches;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_FALSE(expected.contains(QStringLiteral("unreadable")));
}
