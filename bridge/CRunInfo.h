#pragma once

// The description of one plug-in run that crosses between the filter
// plug-in and the application: the plug-ins to run, the host's recorded
// parameters, flags and ids, and what the plug-in side read from its
// proxy-information list (those strings never cross the wire).

#include "platform/core/CBaseCore.h"
#include "platform/core/ZNProduct.h"
#include "platform/corefoundation/CFBase.h"

class CPluginInfo;

class CRunInfo : public CBaseCore
{
public:
    CRunInfo();
    ~CRunInfo() override;

    // A new dictionary for the caller, with the keys of the protocol:
    // "plugins" always, optional strings and data only when set,
    // "preset_path" with "preset_type" only when a preset path is set.
    CFMutableDictionaryRef toDictionary() const;
    // Appends the dictionary's plug-ins to the list (which is not emptied),
    // replaces every string and data member with the value present (none
    // when absent) and reads every integer (absent: 0) and the boolean.
    void fromDictionary(CFDictionaryRef dict);

    // relativePath (may be null) is resolved in the product's plug-in
    // folder; the folder look-up's error is returned and nothing is added.
    int addPlugin(CFStringRef relativePath, CFStringRef pluginID, int32_t type);
    // Takes a reference to the record.
    void appendPlugin(CPluginInfo *plugin);
    CFArrayRef plugins() const { return mPlugins; }
    // Not retained for the caller; null for an empty list.
    CPluginInfo *firstPlugin() const;
    bool returnsMask() const;

    // The product set with setProduct, else the registry's product for the
    // product type (kinds 4 to 13), else null.
    ZNProductRef product() const;
    void setProduct(ZNProductRef product) { mProduct = product; }
    // A new string for the caller: the display name for the product type.
    CFStringRef productDisplayName() const;
    // Reads "TYLProxyInfo.plist" from the product's proxy-information
    // folder. 0; the folder look-up's or the read's error (nothing
    // changed); a file that is not a property list changes nothing (0).
    int loadProxyInfo();

    // Wire members.
    CFDataRef scriptingParams() const { return mScriptingParams; }
    void setScriptingParams(CFDataRef data);
    int32_t displayOptions = 1;
    int32_t result = 0;
    int32_t productType = 0;
    int32_t stayRunning = 0;
    int32_t saveDoc = 1;
    bool isSmartObject = false;
    int32_t selectionDoc = 0;
    int32_t presetType = -1;
    int32_t hostID = 0;
    int32_t hostSupportsResize = 1;
    CFStringRef tylPluginID() const { return mTYLPluginID; }
    CFStringRef smartFilterID() const { return mSmartFilterID; }
    CFStringRef presetPath() const { return mPresetPath; }
    void setTYLPluginID(CFStringRef value) { ZNCFAssignRetained(mTYLPluginID, value); }
    void setSmartFilterID(CFStringRef value) { ZNCFAssignRetained(mSmartFilterID, value); }
    void setPresetPath(CFStringRef value) { ZNCFAssignRetained(mPresetPath, value); }

    // From the proxy-information list; never on the wire.
    CFStringRef appDataFolderName() const { return mAppDataFolderName; }
    CFStringRef userAppDataFolderName() const { return mUserAppDataFolderName; }
    CFStringRef execNameWin() const { return mExecNameWin; }
    CFStringRef hostKey() const { return mHostKey; }
    CFStringRef automationID() const { return mAutomationID; }
    CFStringRef hiddenFilterID() const { return mHiddenFilterID; }
    CFStringRef hiddenSelectionID() const { return mHiddenSelectionID; }
    CFStringRef engineAutomationID() const { return mEngineAutomationID; }
    CFStringRef engineFilterID() const { return mEngineFilterID; }
    bool launchByExecName = false;

private:
    CFMutableArrayRef mPlugins = nullptr;
    CFDataRef mScriptingParams = nullptr;
    ZNProductRef mProduct = nullptr;
    CFStringRef mTYLPluginID = nullptr;
    CFStringRef mSmartFilterID = nullptr;
    CFStringRef mPresetPath = nullptr;
    CFStringRef mAppDataFolderName = nullptr;
    CFStringRef mUserAppDataFolderName = nullptr;
    CFStringRef mExecNameWin = nullptr;
    CFStringRef mHostKey = nullptr;
    CFStringRef mAutomationID = nullptr;
    CFStringRef mHiddenFilterID = nullptr;
    CFStringRef mHiddenSelectionID = nullptr;
    CFStringRef mEngineAutomationID = nullptr;
    CFStringRef mEngineFilterID = nullptr;
};

// The display name of product kind 3, the test plug-in.
extern const CFStringRef kCRunInfoTestPluginName;
