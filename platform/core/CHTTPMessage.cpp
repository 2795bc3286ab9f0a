#include "platform/core/CHTTPMessage.h"

#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFString.h"

#include <climits>

namespace {
constexpr int kErrorMissing = 1026;
} // namespace

CBaseRecord::CBaseRecord()
    : mFields(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks))
{
}

CBaseRecord::CBaseRecord(CFDictionaryRef fields)
    : mFields(fields ? CFDictionaryCreateMutableCopy(nullptr, 0, fields)
                     : CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                 &kCFTypeDictionaryValueCallBacks))
{
}

CBaseRecord::~CBaseRecord()
{
    CFRelease(mFields);
}

void CBaseRecord::SetField(CFStringRef key, int32_t value)
{
    CFNumberRef number = CFNumberCreate(nullptr, kCFNumberSInt32Type, &value);
    SetField(key, number);
    CFRelease(number);
}

void CBaseRecord::SetField(CFStringRef key, CFTypeRef value)
{
    if (!key)
        return;
    if (value)
        CFDictionarySetValue(mFields, key, value);
    else
        CFDictionaryRemoveValue(mFields, key);
}

CFTypeRef CBaseRecord::GetField(CFStringRef key) const
{
    return key ? CFDictionaryGetValue(mFields, key) : nullptr;
}

int32_t CBaseRecord::GetFieldInt(CFStringRef key, int32_t defaultValue) const
{
    CFTypeRef value = GetField(key);
    if (!value)
        return defaultValue;
    if (CFGetTypeID(value) == CFBooleanGetTypeID())
        return CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? 1 : 0;
    if (CFGetTypeID(value) != CFNumberGetTypeID())
        return defaultValue;
    int64_t n = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &n);
    return n < INT32_MIN || n > INT32_MAX ? defaultValue : int32_t(n);
}

CBaseResponse::CBaseResponse()
{
    SetResult(0);
}

void CBaseResponse::SetResult(int32_t result)
{
    SetField(CFSTR("result"), result);
}

int32_t CBaseResponse::GetResult() const
{
    return GetFieldInt(CFSTR("result"));
}

CHTTPMessage::CHTTPMessage(CHTTPMessageType type)
    : mMessage(type == kHTTPMessageRequest ? ZNHttpMessageCreateRequest(nullptr, nullptr)
                                           : ZNHttpMessageCreateResponse())
{
}

CHTTPMessage::CHTTPMessage(CFStringRef uri, CFStringRef cmd) : mMessage(ZNHttpMessageCreateRequest(uri, cmd)) {}

CHTTPMessage::~CHTTPMessage()
{
    if (mStream)
        ZNStreamRelease(mStream);
    ZNHttpMessageRelease(mMessage);
}

int CHTTPMessage::Read(ZNStreamRef stream)
{
    if (!stream)
        return kErrorMissing;
    ZNReplaceHandle(mStream, stream, ZNStreamRetain, ZNStreamRelease);
    return ZNHttpMessageRead(mMessage, stream);
}

int CHTTPMessage::Write(ZNStreamRef stream)
{
    return stream ? ZNHttpMessageWrite(mMessage, stream) : kErrorMissing;
}

int CHTTPMessage::SendResponse(CHTTPMessage *response)
{
    if (!mStream || !response)
        return kErrorMissing;
    return response->Write(mStream);
}
