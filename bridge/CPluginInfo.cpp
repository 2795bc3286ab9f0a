#include "bridge/CPluginInfo.h"

#include "bridge/BridgeKeys.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"

CPluginInfo::CPluginInfo(CFURLRef path, CFStringRef pluginID, int32_t type)
    : mType(type)
{
    setPath(path);
    setPluginID(pluginID);
}

CPluginInfo::~CPluginInfo()
{
    setPath(nullptr);
    setPluginID(nullptr);
}

void CPluginInfo::setPath(CFURLRef path)
{
    ZNCFAssignRetained(mPath, path);
}

void CPluginInfo::setPathFromString(CFStringRef text)
{
    CFURLRef url = text && CFStringGetLength(text) > 0 ? CFURLCreateWithString(nullptr, text, nullptr) : nullptr;
    setPath(url);
    if (url)
        CFRelease(url);
}

void CPluginInfo::setPluginID(CFStringRef pluginID)
{
    ZNCFAssignRetained(mID, pluginID);
}

CFMutableDictionaryRef CPluginInfo::toDictionary() const
{
    CFMutableDictionaryRef dict =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    if (mPath)
        CFDictionarySetValue(dict, bridge::kKeyPluginPath, CFURLGetString(mPath));
    if (mID)
        CFDictionarySetValue(dict, bridge::kKeyPluginID, mID);
    bridge::dictSetInt(dict, bridge::kKeyPluginType, mType);
    return dict;
}

void CPluginInfo::fromDictionary(CFDictionaryRef dict)
{
    setPathFromString(bridge::dictString(dict, bridge::kKeyPluginPath));
    setPluginID(bridge::dictString(dict, bridge::kKeyPluginID));
    mType = bridge::dictInt(dict, bridge::kKeyPluginType);
}
