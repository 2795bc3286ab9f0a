// Log lines, the launch banner, the XMP document identifier, file
// references and handle text.

#include "HostPluginTestSupport.h"
#include "hostplugin/filter/PSUtilities.h"
#include "platform/core/ZNLog.h"

#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>

namespace {

struct LogCapture {
    LogCapture()
    {
        ZNLogCapture::start();
        ZNLogCapture::clear();
    }
    ~LogCapture() { ZNLogCapture::stop(); }
    QString text() const { return ZNLogCapture::lines().join('\n'); }
};

}  // namespace

TEST(PSUtilities, BannerFormat)
{
    struct Case {
        ZNOSVersionInfo system;
        const char *expected;
    };
    const Case cases[] = {
        {{"Win64", 6, 2, 9200, ""},
         "===== Run (Win64 6.2.9200, Release) Built Dec  8 2026 07:05:09, Launched Fri Dec 18 06:06:25 2026\n"},
        {{"Win64", 6, 1, 7601, "Service Pack 1"},
         "===== Run (Win64 6.1.7601 Service Pack 1, Release) Built Dec  8 2026 07:05:09, Launched Fri Dec 18 "
         "06:06:25 2026\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PSFormatBuildBanner("Run", c.system, "Release", "Dec  8 2026", "07:05:09",
                                      "Fri Dec 18 06:06:25 2026\n"),
                  c.expected);
}

TEST(PSUtilities, BannerIsLoggedWithThePercentSignAndThisSystem)
{
    LogCapture log;
    PSLogBuildBanner("100% RemotePluginProxy %s %n");
    const QString text = log.text();
    EXPECT_TRUE(text.contains("===== 100% RemotePluginProxy %s %n (")) << text.toStdString();
    const ZNOSVersionInfo system = ZNOSGetVersionInfo();
    EXPECT_FALSE(system.name.empty());
    EXPECT_TRUE(text.contains(QString::fromStdString(system.name + " "))) << text.toStdString();
    EXPECT_TRUE(text.contains(", Launched ")) << text.toStdString();
}

TEST(PSUtilities, ReleaseTextsGiveTheirVersion)
{
    const std::tuple<const char *, int, int, int> cases[] = {
        {"6.1.0-18-amd64", 6, 1, 0}, {"5.15", 5, 15, 0}, {"10.0.19045", 10, 0, 19045}, {"", 0, 0, 0},
        {"abc", 0, 0, 0},           {"99999999999.1.2", INT_MAX, 1, 2},
    };
    for (const auto &[text, major, minor, build] : cases) {
        int a = -1, b = -1, c = -1;
        ZNOSParseRelease(text, &a, &b, &c);
        EXPECT_EQ(std::tie(a, b, c), std::tie(major, minor, build)) << text;
    }
}

TEST(PSUtilities, LogLineCutsALongLineOnACharacterBoundary)
{
    LogCapture log;
    // Two-byte characters from an odd offset: the cut falls inside one.
    std::string line = "x";
    while (line.size() < kPSLogLineMax + 100)
        line += "\xc3\xa9";
    PSLogLine("%s", line.c_str());
    const QString text = log.text();
    EXPECT_FALSE(text.contains(QChar::ReplacementCharacter));
    const QByteArray bytes = text.toUtf8();
    EXPECT_LE(size_t(bytes.size()), kPSLogLineMax + 256) << "the log's own prefix aside";
    EXPECT_TRUE(bytes.contains(QByteArray::fromStdString(line.substr(0, kPSLogLineMax - 1))));
    EXPECT_FALSE(bytes.contains(QByteArray::fromStdString(line.substr(0, kPSLogLineMax + 1))));
}

TEST(PSUtilities, XMPDocumentIdentifier)
{
    const std::pair<const char *, const char *> packets[] = {
        {"<x><xmpMM:DocumentID>xmp.did:a:b:c1d2</xmpMM:DocumentID></x>", "c1d2"},
        {"<xmpMM:DocumentID>plain-id</xmpMM:DocumentID>", "plain-id"},
        {"<xmpMM:DocumentID>ends:</xmpMM:DocumentID>", ""},
        {"<xmpMM:InstanceID>x</xmpMM:InstanceID>", ""},
        {"<xmpMM:DocumentID>no end tag", ""},
    };
    for (const auto &[packet, id] : packets) {
        EXPECT_EQ(PSXMPDocumentIDFromPacket(packet, std::strlen(packet)), id) << packet;
        // Through the host: the property's handle, disposed of afterwards.
        THHost host(kPIModeRGBColor, 2, 2);
        host.properties[PIFourCC("xmpd")] = std::vector<char>(packet, packet + std::strlen(packet));
        PIFilterRecord *record = host.filterRecord();
        const int handles = host.liveHandles;
        std::string out = "old";
        PSGetXMPDocumentID(record, out);
        EXPECT_EQ(out, id) << packet;
        EXPECT_EQ(host.liveHandles, handles);
    }
    // The end tag lies beyond the handle's data: not found.
    const char packet[] = "<xmpMM:DocumentID>abc</xmpMM:DocumentID>";
    EXPECT_EQ(PSXMPDocumentIDFromPacket(packet, sizeof packet - 10), "");

    THHost host(kPIModeRGBColor, 2, 2);
    std::string out = "old";
    PSGetXMPDocumentID(host.filterRecord(), out);
    EXPECT_EQ(out, "") << "the property call fails";
    out = "old";
    PSGetXMPDocumentID(nullptr, out);
    EXPECT_EQ(out, "");
}

TEST(PSUtilities, FileReferenceAppendsThePathAndReadsTheType)
{
    THHost host(kPIModeRGBColor, 2, 2);
    EntryCall entry(host);
    const PIActionDescriptorProcs *d = THDescriptorProcs();
    auto descriptorWith = [&](const char16_t *path, const int32_t *type) {
        PIActionDescriptor descriptor = nullptr;
        d->Make(&descriptor);
        if (path) {
            PIZString z = nullptr;
            const std::u16string units(path);
            THZStringProcs()->MakeFromUnicode(reinterpret_cast<const uint16_t *>(units.data()), units.size(), &z);
            d->PutZString(descriptor, PIFourCC("Path"), z);
            THZStringProcs()->Release(z);
        }
        if (type)
            d->PutInteger(descriptor, PIFourCC("Type"), *type);
        return descriptor;
    };
    const int32_t three = 3;
    struct Case {
        const char16_t *path;
        const int32_t *type;
        bool result;
        std::string path8;
        int32_t type8;
    };
    const Case cases[] = {
        {u"/tmp/photo.jpg", nullptr, true, "a/tmp/photo.jpg", 0},
        {u"file:///tmp/b%20c.tif", &three, true, "a/tmp/b c.tif", 3},
        {nullptr, &three, false, "a", 0},
    };
    for (const Case &c : cases) {
        PIActionDescriptor descriptor = descriptorWith(c.path, c.type);
        std::string path = "a";
        int32_t type = -7;
        EXPECT_EQ(PSReadFileReference(descriptor, path, type), c.result);
        EXPECT_EQ(path, c.path8);
        EXPECT_EQ(type, c.type8);
        d->Free(descriptor);
    }
    std::string path;
    int32_t type = -7;
    EXPECT_FALSE(PSReadFileReference(nullptr, path, type));
    EXPECT_EQ(type, 0);
}

TEST(PSUtilities, HandleText)
{
    THHost host(kPIModeRGBColor, 2, 2);
    EntryCall entry(host);
    const char seven[] = {'A', 0, 0, 0, 'C', 0, 'D'};
    PIHandle handle = THHost::newHandle(seven, sizeof seven);
    std::u16string text = u"old";
    EXPECT_EQ(PSReadHandleText(handle, text), 0);
    EXPECT_EQ(text, std::u16string(u"A\0C", 3));

    host.failHandleLock = true;
    EXPECT_EQ(PSReadHandleText(handle, text), kPSErrHandleText);
    host.failHandleLock = false;
    THHost::disposeHandle(handle);

    PIHandle empty = THHost::newHandle(nullptr, 0);
    EXPECT_EQ(PSReadHandleText(empty, text), kPSErrHandleText);
    THHost::disposeHandle(empty);
    EXPECT_EQ(PSReadHandleText(nullptr, text), kPSErrHandleText);
}
