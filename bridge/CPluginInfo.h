#pragma once

// One plug-in of a run: where its file is (a URL, or none), its id and its
// kind (3: an automation plug-in, whose result's mask goes into the target
// layer's mask).

#include "platform/core/CBaseCore.h"
#include "platform/corefoundation/CFBase.h"

class CPluginInfo : public CBaseCore
{
public:
    CPluginInfo() = default;
    // path and id may be null; both are retained.
    CPluginInfo(CFURLRef path, CFStringRef pluginID, int32_t type);
    ~CPluginInfo() override;

    CFURLRef path() const { return mPath; }
    CFStringRef pluginID() const { return mID; }
    int32_t type() const { return mType; }
    void setPath(CFURLRef path);
    // A text that is not a URL gives no path.
    void setPathFromString(CFStringRef text);
    void setPluginID(CFStringRef pluginID);
    void setType(int32_t type) { mType = type; }

    // A new dictionary for the caller: "plugin_path" (the URL's text) and
    // "plugin_id" when set, "plugin_type" always.
    CFMutableDictionaryRef toDictionary() const;
    void fromDictionary(CFDictionaryRef dict);

private:
    CFURLRef mPath = nullptr;
    CFStringRef mID = nullptr;
    int32_t mType = 0;
};
