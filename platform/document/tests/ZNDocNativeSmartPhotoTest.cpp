// Smart photos keep their settings through every file type that carries
// them: the native document, and TIFF and JPEG (in their XMP).

#include "platform/document/ZNImageFormatRead.h"
#include "platform/document/ZNImageFormatWrite.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/document/ZNDocURLPath.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Settings archives are property lists of a few kilobytes; this one is
// not text, so that nothing survives by being read as such.
QByteArray settingsArchive()
{
    QByteArray bytes;
    for (int i = 0; i < 6000; ++i)
        bytes.append(char((i * 37 + i / 91) & 0xff));
    return bytes;
}

ZNDocRef makeSmartPhoto(const QByteArray &archive)
{
    const ZNRect bounds{0, 0, 64, 40};
    ZNImageRef composite = nullptr;
    ZNImageCreateWithParams2(bounds, 16, 3, kZNImageModelRGB, &composite);
    std::vector<uint16_t> row(64 * 3);
    for (int y = 0; y < 40; ++y) {
        for (int i = 0; i < 64 * 3; ++i)
            row[size_t(i)] = uint16_t(i * 300 + y * 900);
        ZNImageWrite(composite, ZNRect{0, y, 64, 1}, 0, -1, row.data(), 0);
    }
    ZNDocRef native = ZNDocCreateWithParams(bounds, kZNImageModelRGB, 16, 3, kZNDocDensityUnitInch, 300, 300);
    ZNMetaDataRef meta = ZNMetaDataCreate();
    ZNMetaDataSetRating(meta, 3);
    ZNDocSetMetaData(native, meta);
    ZNMetaDataRelease(meta);
    CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const uint8_t *>(archive.constData()), archive.size());
    CFStringRef version = CFStringCreateWithCString(nullptr, "14.2.1", kCFStringEncodingUTF8);
    ZNDocPhotoSettingsRef settings = ZNDocPhotoSettingsCreate(data, version, 7.25e8);
    ZNColorProfileRef profile = ZNColorProfileCreateStandard(kZNColorProfileStandardSRGB);
    ZNDocRef doc = nullptr;
    EXPECT_EQ(ZNDocCreateSmartPhotoDoc(native, settings, composite, profile, &doc), 0);
    ZNColorProfileRelease(profile);
    ZNDocPhotoSettingsRelease(settings);
    CFRelease(version);
    CFRelease(data);
    ZNDocRelease(native);
    ZNImageRelease(composite);
    return doc;
}

struct FileType {
    const char *name;
    int type;
};

class SmartPhotoRoundTrip : public testing::TestWithParam<FileType>
{
};

TEST_P(SmartPhotoRoundTrip, SettingsComeBack)
{
    const QByteArray archive = settingsArchive();
    ZNDocRef doc = makeSmartPhoto(archive);
    QTemporaryDir dir;
    CFURLRef url = ZNDocCreateURLForPath(dir.filePath(QStringLiteral("smart.") + QLatin1String(GetParam().name)));
    ASSERT_EQ(ZNImageFormatSaveDoc(url, GetParam().type, nullptr, doc, nullptr), 0);
    ZNDocRef read = nullptr;
    ASSERT_EQ(ZNImageFormatCreateDocFromFile(url, nullptr, nullptr, &read), 0);
    EXPECT_TRUE(ZNDocGetSmartPhoto(read));
    ZNDocPhotoSettingsRef settings = ZNDocGetPhotoSettings(read);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(ZNCFDataToByteArray(ZNDocPhotoSettingsGetData(settings)), archive);
    EXPECT_EQ(ZNCFStringToQString(ZNDocPhotoSettingsGetVersion(settings)), QStringLiteral("14.2.1"));
    EXPECT_EQ(ZNDocPhotoSettingsGetModified(settings), 7.25e8);
    EXPECT_EQ(ZNDocGetLayerCount(read), 1);
    EXPECT_EQ(ZNMetaDataGetRating(ZNDocGetMetaData(read)), 3);
    // The settings left the metadata for the document: a plain copy
    // written from it carries none.
    CFDataRef left = nullptr;
    EXPECT_FALSE(ZNMetaDataCopySmartPhotoSettings(ZNDocGetMetaData(read), &left, nullptr, nullptr));
    ZNDocSetSmartPhoto(read, false);
    CFURLRef plainURL = ZNDocCreateURLForPath(dir.filePath(QStringLiteral("plain.") + QLatin1String(GetParam().name)));
    ASSERT_EQ(ZNImageFormatSaveDoc(plainURL, GetParam().type, nullptr, read, nullptr), 0);
    ZNDocRef plain = nullptr;
    ASSERT_EQ(ZNImageFormatCreateDocFromFile(plainURL, nullptr, nullptr, &plain), 0);
    EXPECT_FALSE(ZNDocGetSmartPhoto(plain));
    if (GetParam().type != kZNImageFormatTypeZNPhoto)
        EXPECT_EQ(ZNDocGetPhotoSettings(plain), nullptr);
    ZNDocRelease(plain);
    CFRelease(plainURL);
    ZNDocRelease(read);
    CFRelease(url);
    ZNDocRelease(doc);
}

INSTANTIATE_TEST_SUITE_P(Types, SmartPhotoRoundTrip,
                         testing::Values(FileType{"znphoto", kZNImageFormatTypeZNPhoto},
                                         FileType{"tif", kZNImageFormatTypeTIFF},
                                         FileType{"jpg", kZNImageFormatTypeJPEG}),
                         [](const testing::TestParamInfo<FileType> &info) { return info.param.name; });

TEST(SmartPhotoSettings, DamagedPacketsAreNoSettings)
{
    // Each packet as a file's XMP could hold it: 4 GB claimed of a few
    // bytes, text that is not Base64, a stream that is not deflate.
    const char *values[] = {"/////3icAwAAAAAB", "not base64 !", "EAAAAGdhcmJhZ2U="};
    QTemporaryDir dir;
    for (const char *value : values) {
        SCOPED_TRACE(value);
        const QString path = dir.filePath(QStringLiteral("photo.xmp"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                              "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                              "rdf:about=\"\" xmlns:hushdesk=\"http://ns.hushdesk.app/metadata/1.0/\" "
                              "hushdesk:SmartPhotoSettings=\"")
                   + value + "\"/></rdf:RDF></x:xmpmeta>");
        file.close();
        ZNMetaDataRef meta = ZNMetaDataCreate();
        CFURLRef url = ZNDocCreateURLForPath(path);
        ASSERT_EQ(ZNMetaDataReadXMPSidecar(meta, url), 0);
        CFDataRef data = nullptr;
        EXPECT_FALSE(ZNMetaDataCopySmartPhotoSettings(meta, &data, nullptr, nullptr));
        EXPECT_EQ(data, nullptr);
        CFRelease(url);
        ZNMetaDataRelease(meta);
    }
}

} // namespace
