#include "hostplugin/filter/PSUtilities.h"

#include "hostplugin/filter/PSSuites.h"
#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string_view>

namespace {

constexpr PIType kPropertyXMP = PIFourCC("xmpd");
constexpr PIType kKeyPath = PIFourCC("Path");
constexpr PIType kKeyType = PIFourCC("Type");

#ifdef NDEBUG
constexpr const char *kBuildConfiguration = "Release";
#else
constexpr const char *kBuildConfiguration = "Debug";
#endif

// The one line buffer of the process: formatting and writing happen under
// its lock.
std::mutex gLineLock;
// One byte more than a line, so that the byte after a cut line is there
// to look at.
char gLine[kPSLogLineMax + 2];

// The length of text cut to at most max bytes without splitting a UTF-8
// character.
size_t utf8Prefix(const char *text, size_t length, size_t max)
{
    if (length <= max)
        return length;
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

}  // namespace

void PSLogLine(const char *format, ...)
{
    if (!format)
        return;
    std::lock_guard<std::mutex> lock(gLineLock);
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(gLine, sizeof gLine, format, args);
    va_end(args);
    if (written < 0)
        return;
    // vsnprintf cuts without regard to characters; end on a whole one.
    if (size_t(written) > kPSLogLineMax)
        gLine[utf8Prefix(gLine, kPSLogLineMax + 1, kPSLogLineMax)] = 0;
    ZNLogStyle style = ZNLogGetDefaultLogStyle();
    const unsigned char flags[5] = {0, 1, 1, 1, 1};
    std::memcpy(style.flags, flags, sizeof flags);
    ZNLogWithStyle(style, gLine);
}

std::string PSFormatBuildBanner(const char *name, const ZNOSVersionInfo &system, const char *configuration,
                                const char *buildDate, const char *buildTime, const char *launchTime)
{
    const std::string servicePack = system.servicePack.empty() ? std::string() : " " + system.servicePack;
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "%d.%d.%d", system.major, system.minor, system.build);
    std::string line = "===== ";
    line += name ? name : "";
    line += " (" + system.name + " " + numbers + servicePack + ", " + (configuration ? configuration : "") + ")";
    line += std::string(" Built ") + (buildDate ? buildDate : "") + " " + (buildTime ? buildTime : "");
    line += std::string(", Launched ") + (launchTime ? launchTime : "");
    return line;
}

void PSLogBuildBanner(const char *name)
{
    const std::time_t now = std::time(nullptr);
    char launched[64] = "";
    if (!ctime_r(&now, launched))
        launched[0] = 0;
    const std::string line
        = PSFormatBuildBanner(name, ZNOSGetVersionInfo(), kBuildConfiguration, __DATE__, __TIME__, launched);
    PSLogLine("%s", line.c_str());
}

std::string PSXMPDocumentIDFromPacket(const char *packet, size_t size)
{
    if (!packet)
        return {};
    const std::string_view text(packet, size);
    constexpr std::string_view open = "<xmpMM:DocumentID>";
    constexpr std::string_view close = "</xmpMM:DocumentID>";
    const size_t start = text.find(open);
    if (start == std::string_view::npos)
        return {};
    const size_t valueStart = start + open.size();
    const size_t end = text.find(close, valueStart);
    if (end == std::string_view::npos)
        return {};
    std::string_view value = text.substr(valueStart, end - valueStart);
    const size_t colon = value.rfind(':');
    if (colon != std::string_view::npos)
        value = value.substr(colon + 1);
    return std::string(value);
}

void PSGetXMPDocumentID(PIFilterRecord *record, std::string &outID)
{
    outID.clear();
    if (!record || !record->propertyProcs || !record->propertyProcs->getPropertyProc)
        return;
    PIHandle handle = nullptr;
    intptr_t simple = 0;
    if (record->propertyProcs->getPropertyProc(PIFourCC("8BIM"), kPropertyXMP, 0, &simple, &handle) != 0 || !handle)
        return;
    const PIHandleProcs *handles = record->handleProcs;
    // Without its size the packet cannot be searched safely.
    if (handles && handles->lockProc && handles->getSizeProc) {
        const int32_t size = handles->getSizeProc(handle);
        if (const char *packet = size > 0 ? handles->lockProc(handle, 0) : nullptr) {
            outID = PSXMPDocumentIDFromPacket(packet, size_t(size));
            if (handles->unlockProc)
                handles->unlockProc(handle);
        }
    }
    if (handles && handles->disposeProc)
        handles->disposeProc(handle);
}

bool PSReadFileReference(PIActionDescriptor descriptor, std::string &outPath, int32_t &outType)
{
    outType = 0;
    if (!descriptor)
        return false;
    const PIActionDescriptorProcs *procs = PSDescriptorSuite();
    uint8_t hasPath = 0;
    if (!procs->HasKey || procs->HasKey(descriptor, kKeyPath, &hasPath) != 0 || !hasPath)
        return false;
    std::string text;
    if (PSGetText(descriptor, kKeyPath, text) != 0)
        return false;
    text.resize(utf8Prefix(text.data(), text.size(), kPSMaxPathBytes));
    CFURLRef url = CFURLCreateWithBytes(nullptr, reinterpret_cast<const uint8_t *>(text.data()), CFIndex(text.size()),
                                        kCFStringEncodingUTF8, nullptr);
    if (!url)
        return false;
    uint8_t path[kPSMaxPathBytes + 1] = {};
    const bool ok = CFURLGetFileSystemRepresentation(url, false, path, CFIndex(kPSMaxPathBytes));
    CFRelease(url);
    if (!ok)
        return false;
    outPath += reinterpret_cast<const char *>(path);
    uint8_t hasType = 0;
    if (procs->GetInteger && procs->HasKey(descriptor, kKeyType, &hasType) == 0 && hasType) {
        int32_t type = 0;
        if (procs->GetInteger(descriptor, kKeyType, &type) == 0)
            outType = type;
    }
    return true;
}

int32_t PSReadHandleText(PIHandle handle, std::u16string &outText)
{
    const PIHandleSuiteProcs *handles = PSHandleSuite();
    if (!handle || !handles->GetSize || !handles->SetLock)
        return kPSErrHandleText;
    const int32_t size = handles->GetSize(handle);
    if (size < 1)
        return kPSErrHandleText;
    char *data = nullptr;
    uint8_t oldLock = 0;
    handles->SetLock(handle, 1, &data, &oldLock);
    if (!data)
        return kPSErrHandleText;
    outText.assign(size_t(size / 2), u'\0');
    std::memcpy(outText.data(), data, size_t(size / 2) * 2);
    handles->SetLock(handle, 0, nullptr, &oldLock);
    return 0;
}
