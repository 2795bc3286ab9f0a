#include "bridge/CRunInfo.h"

#include "bridge/BridgeKeys.h"
#include "bridge/CPluginInfo.h"
#include "platform/core/ZNFileMgr.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFPropertyList.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFRuntime.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"

#include <QtCore/QFile>

ZN_CF_CONSTANT_STRING(kCRunInfoTestPluginName, "Hushdesk Test Plug-in")

namespace {

// The plug-in records live in a plain array of pointers that holds one
// reference to each.
const void *retainPlugin(CFAllocatorRef, const void *value)
{
    static_cast<CPluginInfo *>(const_cast<void *>(value))->AddRef();
    return value;
}
void releasePlugin(CFAllocatorRef, const void *value)
{
    static_cast<CPluginInfo *>(const_cast<void *>(value))->Release();
}
const CFArrayCallBacks kPluginCallBacks = {0, retainPlugin, releasePlugin, nullptr, nullptr};

void setOptional(CFMutableDictionaryRef dict, CFStringRef key, CFTypeRef value)
{
    if (value)
        CFDictionarySetValue(dict, key, value);
}

ZNProductRef productForType(int32_t type)
{
    CFStringRef name = nullptr;
    switch (type) {
    case 4: name = kZNProductExactoEffects; break;
    case 5: name = kZNProductExactoPortrait; break;
    case 6: name = kZNProductExactoLayers; break;
    case 8: name = kZNProductResize; break;
    case 10:
    case 11: name = kZNProductDevelop; break;
    case 12: name = kZNProductHushline; break;
    case 13: name = kZNProductReplaceSky; break;
    default: return nullptr;  // 7 and 9 have no record in this registry
    }
    return ZNProductGetProduct(name, nullptr);
}

} // namespace

CRunInfo::CRunInfo()
    : mPlugins(CFArrayCreateMutable(nullptr, 0, &kPluginCallBacks))
{
}

CRunInfo::~CRunInfo()
{
    CFRelease(mPlugins);
    for (CFTypeRef *slot : {(CFTypeRef *)&mScriptingParams, (CFTypeRef *)&mTYLPluginID, (CFTypeRef *)&mSmartFilterID,
                            (CFTypeRef *)&mPresetPath, (CFTypeRef *)&mAppDataFolderName,
                            (CFTypeRef *)&mUserAppDataFolderName, (CFTypeRef *)&mExecNameWin, (CFTypeRef *)&mHostKey,
                            (CFTypeRef *)&mAutomationID, (CFTypeRef *)&mHiddenFilterID, (CFTypeRef *)&mHiddenSelectionID,
                            (CFTypeRef *)&mEngineAutomationID, (CFTypeRef *)&mEngineFilterID})
        if (*slot)
            CFRelease(*slot);
}

void CRunInfo::setScriptingParams(CFDataRef data)
{
    ZNCFAssignRetained(mScriptingParams, data);
}

CFMutableDictionaryRef CRunInfo::toDictionary() const
{
    using namespace bridge;
    CFMutableDictionaryRef dict =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFMutableArrayRef plugins = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    for (CFIndex i = 0; i < CFArrayGetCount(mPlugins); ++i) {
        CFMutableDictionaryRef entry = static_cast<const CPluginInfo *>(CFArrayGetValueAtIndex(mPlugins, i))->toDictionary();
        CFArrayAppendValue(plugins, entry);
        CFRelease(entry);
    }
    CFDictionarySetValue(dict, kKeyPlugins, plugins);
    CFRelease(plugins);
    setOptional(dict, kKeyScriptingParams, mScriptingParams);
    dictSetInt(dict, kKeyDisplayOptions, displayOptions);
    dictSetInt(dict, kKeyPluginResult, result);
    dictSetInt(dict, kKeyProductType, productType);
    dictSetInt(dict, kKeySaveDoc, saveDoc);
    dictSetInt(dict, kKeyStayRunning, stayRunning);
    dictSetInt(dict, kKeySelectionDoc, selectionDoc);
    dictSetInt(dict, kKeyHostID, hostID);
    CFDictionarySetValue(dict, kKeyIsSmartObject, isSmartObject ? kCFBooleanTrue : kCFBooleanFalse);
    dictSetInt(dict, kKeyHostSupportsResize, hostSupportsResize);
    setOptional(dict, kKeyTYLPluginID, mTYLPluginID);
    setOptional(dict, kKeySmartFilterID, mSmartFilterID);
    if (mPresetPath) {
        CFDictionarySetValue(dict, kKeyPresetPath, mPresetPath);
        dictSetInt(dict, kKeyPresetType, presetType);
    }
    return dict;
}

void CRunInfo::fromDictionary(CFDictionaryRef dict)
{
    using namespace bridge;
    if (CFArrayRef plugins = dictArray(dict, kKeyPlugins)) {
        for (CFIndex i = 0; i < CFArrayGetCount(plugins); ++i) {
            CFTypeRef entry = CFArrayGetValueAtIndex(plugins, i);
            if (!entry || CFGetTypeID(entry) != CFDictionaryGetTypeID())
                continue;
            CPluginInfo *plugin = new CPluginInfo;
            plugin->fromDictionary(static_cast<CFDictionaryRef>(entry));
            appendPlugin(plugin);
            plugin->Release();
        }
    }
    setScriptingParams(dictData(dict, kKeyScriptingParams));
    displayOptions = dictInt(dict, kKeyDisplayOptions);
    result = dictInt(dict, kKeyPluginResult);
    productType = dictInt(dict, kKeyProductType);
    saveDoc = dictInt(dict, kKeySaveDoc);
    stayRunning = dictInt(dict, kKeyStayRunning);
    selectionDoc = dictInt(dict, kKeySelectionDoc);
    hostID = dictInt(dict, kKeyHostID);
    isSmartObject = dictBool(dict, kKeyIsSmartObject);
    hostSupportsResize = dictInt(dict, kKeyHostSupportsResize);
    setTYLPluginID(dictString(dict, kKeyTYLPluginID));
    setSmartFilterID(dictString(dict, kKeySmartFilterID));
    setPresetPath(dictString(dict, kKeyPresetPath));
    presetType = dictInt(dict, kKeyPresetType);
}

int CRunInfo::addPlugin(CFStringRef relativePath, CFStringRef pluginID, int32_t type)
{
    CFURLRef url = nullptr;
    if (relativePath) {
        const int error = ZNFileMgrGetFolderPathCopy(product(), kZNFileMgrFolderPlugins, relativePath, &url);
        if (error != 0)
            return error;
    }
    CPluginInfo *plugin = new CPluginInfo(url, pluginID, type);
    appendPlugin(plugin);
    plugin->Release();
    if (url)
        CFRelease(url);
    return 0;
}

void CRunInfo::appendPlugin(CPluginInfo *plugin)
{
    if (plugin)
        CFArrayAppendValue(mPlugins, plugin);
}

CPluginInfo *CRunInfo::firstPlugin() const
{
    return CFArrayGetCount(mPlugins) > 0
               ? static_cast<CPluginInfo *>(const_cast<void *>(CFArrayGetValueAtIndex(mPlugins, 0)))
               : nullptr;
}

bool CRunInfo::returnsMask() const
{
    CPluginInfo *first = firstPlugin();
    return first && first->type() == 3;
}

ZNProductRef CRunInfo::product() const
{
    return mProduct ? mProduct : productForType(productType);
}

CFStringRef CRunInfo::productDisplayName() const
{
    const char *fixed = nullptr;
    switch (productType) {
    case 1: fixed = "Veilcut"; break;
    case 2: fixed = "Brimwork"; break;
    case 3: return static_cast<CFStringRef>(CFRetain(kCRunInfoTestPluginName));
    default: break;
    }
    if (!fixed && productType >= 4 && productType <= 13) {
        CFStringRef name = ZNProductGetDisplayName(productForType(productType));
        if (name && CFStringGetLength(name) > 0)
            return static_cast<CFStringRef>(CFRetain(name));
    }
    return CFStringCreateWithCString(nullptr, fixed ? fixed : "Unknown", kCFStringEncodingUTF8);
}

int CRunInfo::loadProxyInfo()
{
    CFURLRef folder = nullptr;
    int error = ZNFileMgrGetFolderPathCopy(product(), kZNFileMgrFolderProxyInfo, nullptr, &folder);
    if (error != 0)
        return error;
    CFStringRef folderPath = CFURLCopyFileSystemPath(folder, kCFURLPOSIXPathStyle);
    CFRelease(folder);
    QFile file(ZNCFStringToQString(folderPath) + QStringLiteral("/TYLProxyInfo.plist"));
    CFRelease(folderPath);
    if (!file.open(QIODevice::ReadOnly))
        return 1002;
    // The list is a small text file; a huge one is not ours.
    if (file.size() > 1024 * 1024)
        return 0;
    CFDataRef bytes = ZNCFDataCreateFromByteArray(file.readAll());
    CFPropertyListRef list = CFPropertyListCreateWithData(nullptr, bytes, kCFPropertyListImmutable, nullptr, nullptr);
    CFRelease(bytes);
    if (!list || CFGetTypeID(list) != CFDictionaryGetTypeID()) {
        if (list)
            CFRelease(list);
        return 0;
    }
    CFDictionaryRef dict = static_cast<CFDictionaryRef>(list);
    const auto text = [dict](const char *key) {
        CFStringRef cfKey = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
        CFStringRef value = bridge::dictString(dict, cfKey);
        CFRelease(cfKey);
        return value;
    };
    const auto replaceWhenPresent = [&](CFStringRef &slot, const char *key) {
        if (CFStringRef value = text(key))
            ZNCFAssignRetained(slot, value);
    };
    ZNCFAssignRetained(mAppDataFolderName, text("appdata_folder_name"));
    CFStringRef user = text("user_appdata_folder_name");
    ZNCFAssignRetained(mUserAppDataFolderName, user ? user : mAppDataFolderName);
    ZNCFAssignRetained(mExecNameWin, text("exec_name_win"));
    ZNCFAssignRetained(mHostKey, text("host_key"));
    replaceWhenPresent(mTYLPluginID, "tylpluginid_key");
    replaceWhenPresent(mAutomationID, "automationid_key");
    replaceWhenPresent(mSmartFilterID, "smartfilterid_key");
    replaceWhenPresent(mHiddenFilterID, "hiddenfilterid_key");
    replaceWhenPresent(mHiddenSelectionID, "hiddenselectionid_key");
    replaceWhenPresent(mEngineAutomationID, "engineautomationid_key");
    replaceWhenPresent(mEngineFilterID, "enginefilterid_key");
    CFRelease(list);
    return 0;
}
