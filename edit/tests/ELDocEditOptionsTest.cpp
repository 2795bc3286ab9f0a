#include "edit/tools/ELDocEditOptions.h"

#include "platform/core/CBaseCore.h"

#include <gtest/gtest.h>

namespace {

QByteArray plist(const char *body)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">") + body + "</plist>\n";
}

TEST(DocEditOptions, DefaultsAreStoredAsTheyStand)
{
    QByteArray bytes;
    EXPECT_EQ(ELDocEditOptions().toData(bytes), 0);
    ELDocEditOptions read;
    read.bitDepth = 8;
    read.fileFormat = 2;
    read.smart = true;
    read.colorProfile = QStringLiteral("Display");
    ASSERT_EQ(read.fromData(bytes), 0);
    EXPECT_EQ(read.action, 0);
    EXPECT_EQ(read.bitDepth, 16);
    EXPECT_EQ(read.resolution, 300);
    EXPECT_EQ(read.resolutionUnit, 1);
    EXPECT_EQ(read.fileFormat, 4);
    EXPECT_FALSE(read.smart);
    EXPECT_TRUE(read.colorProfile.isEmpty());
}

TEST(DocEditOptions, StoredOptionsComeBack)
{
    ELDocEditOptions options;
    options.action = ELDocEditOptions::kAddAsLayer;
    options.bitDepth = 8;
    options.resolution = 240;
    options.resolutionUnit = 2;
    options.fileFormat = 3;
    options.smart = true;
    options.colorProfile = QStringLiteral("Wide Gamut <&> profile");
    QByteArray bytes;
    options.toData(bytes);

    ELDocEditOptions read;
    ASSERT_EQ(read.fromData(bytes), 0);
    EXPECT_EQ(read.action, 2);
    EXPECT_EQ(read.bitDepth, 8);
    EXPECT_EQ(read.resolution, 240);
    EXPECT_EQ(read.resolutionUnit, 2);
    EXPECT_EQ(read.fileFormat, 3);
    EXPECT_TRUE(read.smart);
    EXPECT_EQ(read.colorProfile, options.colorProfile);
}

TEST(DocEditOptions, MissingEntriesAndBadBytes)
{
    ELDocEditOptions options;
    options.smart = true;
    options.colorProfile = QStringLiteral("sRGB");
    ASSERT_EQ(options.fromData(plist("<dict><key>bit_depth</key><integer>8</integer>"
                                     "<key>smart</key><integer>2</integer></dict>")),
              0);
    EXPECT_EQ(options.bitDepth, 8);
    EXPECT_TRUE(options.smart); // any non-zero value
    EXPECT_EQ(options.resolution, 0);
    EXPECT_TRUE(options.colorProfile.isEmpty());

    ASSERT_EQ(options.fromData(plist("<dict><key>action</key><integer>1</integer></dict>")), 0);
    EXPECT_FALSE(options.smart);

    for (const QByteArray &bad : {QByteArray(), QByteArray("bytes"), plist("<array/>")}) {
        EXPECT_EQ(options.fromData(bad), -1) << bad.constData();
        EXPECT_EQ(options.action, 1);
    }
}

TEST(DocEditOptions, CopiesShareTheCallbackObject)
{
    auto *callback = new CBaseCore;
    {
        ELDocEditOptions first;
        first.setCallback(callback);
        EXPECT_EQ(callback->GetRefCount(), 2);
        ELDocEditOptions second(first);
        second = second;
        EXPECT_EQ(callback->GetRefCount(), 3);
        first.setCallback(nullptr);
        EXPECT_EQ(callback->GetRefCount(), 2);
    }
    EXPECT_EQ(callback->GetRefCount(), 1);
    callback->Release();
}

} // namespace
