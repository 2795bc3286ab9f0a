#pragma once

// Wire names of the host bridge: the uri, the commands and the keys of the
// run and plug-in information dictionaries.

#include "platform/corefoundation/CFBase.h"

namespace bridge {

extern const CFStringRef kUri;  // "plugin_proxy"

// Requests of the plug-in on the command connection.
extern const CFStringRef kCmdServerInfo;
extern const CFStringRef kCmdGetProcessPID;
extern const CFStringRef kCmdRunPlugin;
extern const CFStringRef kCmdApplyChanges;
extern const CFStringRef kCmdProxyCancel;
extern const CFStringRef kCmdProxyFinished;
// Requests of the application on the message connection.
extern const CFStringRef kCmdGetImageInfo;
extern const CFStringRef kCmdGetDocFilePath;
extern const CFStringRef kCmdGetDocFileContents;
extern const CFStringRef kCmdBeginImageTransaction;
extern const CFStringRef kCmdGetImageTile;
extern const CFStringRef kCmdSetImageTile;
extern const CFStringRef kCmdEndImageTransaction;
extern const CFStringRef kCmdGetColorProfile;
extern const CFStringRef kCmdCreateLayer;
extern const CFStringRef kCmdSetSelectionPath;
extern const CFStringRef kCmdProgress;
extern const CFStringRef kCmdResizeDoc;
extern const CFStringRef kCmdRunCompleted;
extern const CFStringRef kCmdSaveJpegData;

extern const CFStringRef kKeyResult;
extern const CFStringRef kKeyInUse;
extern const CFStringRef kKeyReadyToRun;
extern const CFStringRef kKeySupportsNonRGB;
extern const CFStringRef kKeyProcessID;
extern const CFStringRef kKeyDocFilePath;
extern const CFStringRef kKeyTransactionType;
extern const CFStringRef kKeyType;
extern const CFStringRef kKeyLayerID;
extern const CFStringRef kKeyChannel;
extern const CFStringRef kKeyName;
extern const CFStringRef kKeySelectionPathTreatment;
extern const CFStringRef kKeyRaw;
extern const CFStringRef kKeyProgressStage;
extern const CFStringRef kKeyProgressValue;
extern const CFStringRef kKeyResizeLayerData;

extern const CFStringRef kKeyPlugins;
extern const CFStringRef kKeyPluginPath;
extern const CFStringRef kKeyPluginID;
extern const CFStringRef kKeyPluginType;
extern const CFStringRef kKeyScriptingParams;
extern const CFStringRef kKeyDisplayOptions;
extern const CFStringRef kKeyPluginResult;
extern const CFStringRef kKeyProductType;
extern const CFStringRef kKeySaveDoc;
extern const CFStringRef kKeyStayRunning;
extern const CFStringRef kKeyTYLPluginID;
extern const CFStringRef kKeySmartFilterID;
extern const CFStringRef kKeySelectionDoc;
extern const CFStringRef kKeyPresetPath;
extern const CFStringRef kKeyPresetType;
extern const CFStringRef kKeyHostID;
extern const CFStringRef kKeyIsSmartObject;
extern const CFStringRef kKeyHostSupportsResize;

// Result codes of the protocol.
enum : int {
    kErrorNoContent = -1,   // an answer without its content, or with a non-zero "result"
    kResultCancelled = -128,
    kErrorNoPort = 1016,
};

// Largest body a bridge message may carry once both sides proved the
// token: a whole host file ("get_doc_file_contents") or the largest tile.
constexpr int64_t kMaxBodyBytes = int64_t(1) << 30;

// Values of dictionaries from the peer, type-checked: an integer from a
// number or boolean (0 otherwise), a boolean, or the value when it has the
// type (null otherwise).
int32_t dictInt(CFDictionaryRef dict, CFStringRef key);
bool dictBool(CFDictionaryRef dict, CFStringRef key);
CFStringRef dictString(CFDictionaryRef dict, CFStringRef key);
CFDataRef dictData(CFDictionaryRef dict, CFStringRef key);
CFArrayRef dictArray(CFDictionaryRef dict, CFStringRef key);
CFDictionaryRef dictDict(CFDictionaryRef dict, CFStringRef key);
void dictSetInt(CFMutableDictionaryRef dict, CFStringRef key, int32_t value);

} // namespace bridge
