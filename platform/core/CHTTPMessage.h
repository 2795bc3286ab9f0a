#pragma once

// Object forms of the local request protocol's messages, for code that
// speaks it through classes rather than handles: CHTTPMessage wraps one
// ZNHttpMessage (all framing, limits and encodings stay there), and the
// records are the dictionaries that become a message's content. A
// CBaseResponse is the content of an answer to a request that failed on
// the answering side: a dictionary holding the integer "result".

#include "platform/core/CBaseCore.h"
#include "platform/core/ZNHttpMessage.h"

#include <cstdint>

// A keyed dictionary of fields (mutable, owned by the record).
class CBaseRecord : public CBaseCore
{
public:
    CBaseRecord();
    // A record with a copy of the fields (none: empty).
    explicit CBaseRecord(CFDictionaryRef fields);
    ~CBaseRecord() override;

    // Sets one field, replacing a field of that key; a null value removes it.
    void SetField(CFStringRef key, int32_t value);
    void SetField(CFStringRef key, CFTypeRef value);
    CFTypeRef GetField(CFStringRef key) const;
    // A number or boolean field as an integer; defaultValue otherwise.
    int32_t GetFieldInt(CFStringRef key, int32_t defaultValue = 0) const;
    // The fields; owned by the record.
    CFDictionaryRef GetDictionary() const { return mFields; }

private:
    CFMutableDictionaryRef mFields;
};

// The content of a message.
class CBaseMsg : public CBaseRecord
{
public:
    CBaseMsg() = default;
    explicit CBaseMsg(CFDictionaryRef fields) : CBaseRecord(fields) {}
};

// The answer of a failed request: "result" is the error code (0 until set).
class CBaseResponse : public CBaseMsg
{
public:
    CBaseResponse();
    void SetResult(int32_t result);
    int32_t GetResult() const;
};

enum CHTTPMessageType : int {
    kHTTPMessageRequest = 0,
    kHTTPMessageResponse = 1,
};

class CHTTPMessage : public CBaseCore
{
public:
    // An empty message of the type, to read into or to fill.
    explicit CHTTPMessage(CHTTPMessageType type);
    // A request with the uri and the command (the parameter "cmd").
    CHTTPMessage(CFStringRef uri, CFStringRef cmd);
    ~CHTTPMessage() override;

    ZNHttpMessageRef GetMessage() const { return mMessage; }
    bool IsRequest() const { return ZNHttpMessageIsRequest(mMessage); }

    // Reads one message of this type from the stream, which is kept
    // (retained) so that SendResponse answers on it.
    int Read(ZNStreamRef stream);
    int Write(ZNStreamRef stream);
    // Writes the response on the stream this request was read from; 1026
    // when it was not read from one or there is no response.
    int SendResponse(CHTTPMessage *response);

    CFStringRef GetUri() const { return ZNHttpMessageGetUri(mMessage); }
    CFStringRef GetParamCmd() const { return ZNHttpMessageGetParamCmd(mMessage); }
    // The parameter when it is a string, else null.
    CFStringRef GetParam(CFStringRef key) const { return ZNHttpMessageGetParamString(mMessage, key); }
    int32_t GetParamInt(CFStringRef key, int32_t defaultValue = 0) const
    {
        return ZNHttpMessageGetParamInt(mMessage, key, defaultValue);
    }
    int AddParam(CFStringRef key, CFStringRef value) { return ZNHttpMessageAddParamString(mMessage, key, value); }
    int AddParam(CFStringRef key, int32_t value) { return ZNHttpMessageAddParamInt(mMessage, key, value); }

    // The dictionary content (owned by the message), or null.
    CFDictionaryRef GetResponse() const { return ZNHttpMessageGetContent(mMessage); }
    // The binary content, or null.
    CFDataRef GetData() const { return ZNHttpMessageGetRawContent(mMessage); }
    // The record's fields become the content.
    int SetContent(const CBaseMsg &content) { return ZNHttpMessageSetContent(mMessage, content.GetDictionary()); }
    // A dictionary or binary data; null removes the content.
    int SetContent(CFTypeRef content) { return ZNHttpMessageSetContent(mMessage, content); }

    int SetBinaryForm(bool binary) { return ZNHttpMessageSetBinaryForm(mMessage, binary); }
    int SetLimits(int maxHeaderBytes, int64_t maxBodyBytes)
    {
        return ZNHttpMessageSetLimits(mMessage, maxHeaderBytes, maxBodyBytes);
    }

private:
    ZNHttpMessageRef mMessage;
    ZNStreamRef mStream = nullptr;
};
