#include "bridge/BridgeKeys.h"

#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFRuntime.h"
#include "platform/corefoundation/CFString.h"

namespace bridge {

ZN_CF_CONSTANT_STRING(kUri, "plugin_proxy")
ZN_CF_CONSTANT_STRING(kCmdServerInfo, "server_info")
ZN_CF_CONSTANT_STRING(kCmdGetProcessPID, "get_process_pid")
ZN_CF_CONSTANT_STRING(kCmdRunPlugin, "run_plugin")
ZN_CF_CONSTANT_STRING(kCmdApplyChanges, "apply_changes")
ZN_CF_CONSTANT_STRING(kCmdProxyCancel, "proxy_cancel")
ZN_CF_CONSTANT_STRING(kCmdProxyFinished, "proxy_finished")
ZN_CF_CONSTANT_STRING(kCmdGetImageInfo, "get_image_info")
ZN_CF_CONSTANT_STRING(kCmdGetDocFilePath, "get_doc_file_path")
ZN_CF_CONSTANT_STRING(kCmdGetDocFileContents, "get_doc_file_contents")
ZN_CF_CONSTANT_STRING(kCmdBeginImageTransaction, "begin_image_transaction")
ZN_CF_CONSTANT_STRING(kCmdGetImageTile, "get_image_tile")
ZN_CF_CONSTANT_STRING(kCmdSetImageTile, "set_image_tile")
ZN_CF_CONSTANT_STRING(kCmdEndImageTransaction, "end_image_transaction")
ZN_CF_CONSTANT_STRING(kCmdGetColorProfile, "get_color_profile")
ZN_CF_CONSTANT_STRING(kCmdCreateLayer, "create_layer")
ZN_CF_CONSTANT_STRING(kCmdSetSelectionPath, "set_selection_path")
ZN_CF_CONSTANT_STRING(kCmdProgress, "progress")
ZN_CF_CONSTANT_STRING(kCmdResizeDoc, "resize_doc")
ZN_CF_CONSTANT_STRING(kCmdRunCompleted, "run_completed")
ZN_CF_CONSTANT_STRING(kCmdSaveJpegData, "save_jpeg_data")

ZN_CF_CONSTANT_STRING(kKeyResult, "result")
ZN_CF_CONSTANT_STRING(kKeyInUse, "in_use")
ZN_CF_CONSTANT_STRING(kKeyReadyToRun, "ready_to_run")
ZN_CF_CONSTANT_STRING(kKeySupportsNonRGB, "supports_non_RGB")
ZN_CF_CONSTANT_STRING(kKeyProcessID, "process_id")
ZN_CF_CONSTANT_STRING(kKeyDocFilePath, "doc_file_path")
ZN_CF_CONSTANT_STRING(kKeyTransactionType, "transaction_type")
ZN_CF_CONSTANT_STRING(kKeyType, "type")
ZN_CF_CONSTANT_STRING(kKeyLayerID, "layer_id")
ZN_CF_CONSTANT_STRING(kKeyChannel, "channel")
ZN_CF_CONSTANT_STRING(kKeyName, "name")
ZN_CF_CONSTANT_STRING(kKeySelectionPathTreatment, "selection_path_treatment")
ZN_CF_CONSTANT_STRING(kKeyRaw, "raw")
ZN_CF_CONSTANT_STRING(kKeyProgressStage, "progress_stage")
ZN_CF_CONSTANT_STRING(kKeyProgressValue, "progress_value")
ZN_CF_CONSTANT_STRING(kKeyResizeLayerData, "resize_layer_data")

ZN_CF_CONSTANT_STRING(kKeyPlugins, "plugins")
ZN_CF_CONSTANT_STRING(kKeyPluginPath, "plugin_path")
ZN_CF_CONSTANT_STRING(kKeyPluginID, "plugin_id")
ZN_CF_CONSTANT_STRING(kKeyPluginType, "plugin_type")
ZN_CF_CONSTANT_STRING(kKeyScriptingParams, "plugin_scripting_params")
ZN_CF_CONSTANT_STRING(kKeyDisplayOptions, "plugin_display_options")
ZN_CF_CONSTANT_STRING(kKeyPluginResult, "plugin_result")
ZN_CF_CONSTANT_STRING(kKeyProductType, "plugin_product_type")
ZN_CF_CONSTANT_STRING(kKeySaveDoc, "save_doc")
ZN_CF_CONSTANT_STRING(kKeyStayRunning, "stay_running")
ZN_CF_CONSTANT_STRING(kKeyTYLPluginID, "tyl_plugin_id")
ZN_CF_CONSTANT_STRING(kKeySmartFilterID, "smart_filter_id")
ZN_CF_CONSTANT_STRING(kKeySelectionDoc, "selection_doc")
ZN_CF_CONSTANT_STRING(kKeyPresetPath, "preset_path")
ZN_CF_CONSTANT_STRING(kKeyPresetType, "preset_type")
ZN_CF_CONSTANT_STRING(kKeyHostID, "host_id")
ZN_CF_CONSTANT_STRING(kKeyIsSmartObject, "is_smart_object")
ZN_CF_CONSTANT_STRING(kKeyHostSupportsResize, "host_supports_resize")

namespace {
CFTypeRef typed(CFDictionaryRef dict, CFStringRef key, CFTypeID type)
{
    CFTypeRef value = dict ? CFDictionaryGetValue(dict, key) : nullptr;
    return value && CFGetTypeID(value) == type ? value : nullptr;
}
} // namespace

int32_t dictInt(CFDictionaryRef dict, CFStringRef key)
{
    CFTypeRef value = dict ? CFDictionaryGetValue(dict, key) : nullptr;
    if (!value)
        return 0;
    if (CFGetTypeID(value) == CFBooleanGetTypeID())
        return CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? 1 : 0;
    if (CFGetTypeID(value) != CFNumberGetTypeID())
        return 0;
    int64_t n = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &n);
    return n < INT32_MIN || n > INT32_MAX ? 0 : int32_t(n);
}

bool dictBool(CFDictionaryRef dict, CFStringRef key)
{
    return dictInt(dict, key) != 0;
}

CFStringRef dictString(CFDictionaryRef dict, CFStringRef key)
{
    return static_cast<CFStringRef>(typed(dict, key, CFStringGetTypeID()));
}

CFDataRef dictData(CFDictionaryRef dict, CFStringRef key)
{
    return static_cast<CFDataRef>(typed(dict, key, CFDataGetTypeID()));
}

CFArrayRef dictArray(CFDictionaryRef dict, CFStringRef key)
{
    return static_cast<CFArrayRef>(typed(dict, key, CFArrayGetTypeID()));
}

CFDictionaryRef dictDict(CFDictionaryRef dict, CFStringRef key)
{
    return static_cast<CFDictionaryRef>(typed(dict, key, CFDictionaryGetTypeID()));
}

void dictSetInt(CFMutableDictionaryRef dict, CFStringRef key, int32_t value)
{
    CFNumberRef number = CFNumberCreate(nullptr, kCFNumberSInt32Type, &value);
    CFDictionarySetValue(dict, key, number);
    CFRelease(number);
}

} // namespace bridge
