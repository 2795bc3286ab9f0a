#include "hostplugin/filter/PSProcessState.h"

#include <dlfcn.h>

#include <cstring>

namespace {

PIBasicSuite *gBasicSuite = nullptr;
void *gModuleHandle = nullptr;
const char *gModuleFileName = "";
PIPluginRef gPluginRef = nullptr;
void *gFrameworkFlag = nullptr;
uint32_t gHostSignature = 0;
char gHostName[kPSHostNameMax + 1] = {};

// The library's load address is its module handle (as a module handle is
// on the plug-in's home platform). Asked for once the library is mapped,
// before any entry call.
void findModule()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&findModule), &info) != 0) {
        gModuleHandle = info.dli_fbase;
        if (info.dli_fname)
            gModuleFileName = info.dli_fname;
    }
}

__attribute__((constructor)) void onLibraryLoad() { findModule(); }

}  // namespace

PIBasicSuite *PSGetBasicSuite() { return gBasicSuite; }
void PSSetBasicSuite(PIBasicSuite *basicSuite) { gBasicSuite = basicSuite; }

void *PSGetModuleHandle()
{
    if (!gModuleHandle)
        findModule();
    return gModuleHandle;
}

const char *PSGetModuleFileName()
{
    if (!gModuleHandle)
        findModule();
    return gModuleFileName;
}

PIPluginRef PSGetPluginRef() { return gPluginRef; }
void PSSetPluginRef(PIPluginRef pluginRef) { gPluginRef = pluginRef; }

void **PSGetFrameworkFlag() { return &gFrameworkFlag; }

uint32_t PSGetHostSignature() { return gHostSignature; }
void PSSetHostSignature(uint32_t signature) { gHostSignature = signature; }

const char *PSGetHostName() { return gHostName; }

void PSSetHostName(const char *name)
{
    size_t length = name ? std::strlen(name) : 0;
    if (length > size_t(kPSHostNameMax)) {
        length = kPSHostNameMax;
        // Never leave half a UTF-8 sequence behind: back up over
        // continuation bytes to the start of the character that was cut.
        if ((uint8_t(name[length]) & 0xC0) == 0x80) {
            while (length > 0 && (uint8_t(name[length]) & 0xC0) == 0x80)
                --length;
        }
    }
    if (length)
        std::memcpy(gHostName, name, length);
    gHostName[length] = '\0';
}
