#include "bridge/BridgeExchange.h"

#include "bridge/BridgeKeys.h"

namespace bridge {

ZNHttpMessageRef createRequest(CFStringRef cmd)
{
    ZNHttpMessageRef request = ZNHttpMessageCreateRequest(kUri, cmd);
    ZNHttpMessageSetBinaryForm(request, true);
    ZNHttpMessageSetLimits(request, kZNHttpMaxHeaderBytes, kMaxBodyBytes);
    return request;
}

ZNHttpMessageRef createResponse()
{
    ZNHttpMessageRef response = ZNHttpMessageCreateResponse();
    ZNHttpMessageSetBinaryForm(response, true);
    ZNHttpMessageSetLimits(response, kZNHttpMaxHeaderBytes, kMaxBodyBytes);
    return response;
}

int exchange(ZNStreamRef stream, CFStringRef cmd, const std::function<void(ZNHttpMessageRef)> &fill,
             ZNHttpMessageRef *outResponse)
{
    if (outResponse)
        *outResponse = nullptr;
    if (!stream)
        return 1026;
    ZNHttpMessageRef request = createRequest(cmd);
    ZNHttpMessageRef response = createResponse();
    if (fill)
        fill(request);
    int result = ZNHttpMessageWrite(request, stream);
    if (result == 0)
        result = ZNHttpMessageRead(response, stream);
    ZNHttpMessageRelease(request);
    if (result == 0 && outResponse)
        *outResponse = response;
    else
        ZNHttpMessageRelease(response);
    return result;
}

int answerResult(ZNHttpMessageRef response)
{
    return dictInt(ZNHttpMessageGetContent(response), kKeyResult);
}

CFDictionaryRef answerDictionary(ZNHttpMessageRef response)
{
    CFDictionaryRef content = ZNHttpMessageGetContent(response);
    return content && dictInt(content, kKeyResult) == 0 ? content : nullptr;
}

Fill withContent(CFTypeRef content)
{
    return [content](ZNHttpMessageRef r) { ZNHttpMessageSetContent(r, content); };
}

int request(ZNStreamRef stream, CFStringRef cmd, const Fill &fill,
            const std::function<int(ZNHttpMessageRef)> &read)
{
    ZNHttpMessageRef response = nullptr;
    int result = exchange(stream, cmd, fill, &response);
    if (result != 0)
        return result;
    result = read(response);
    ZNHttpMessageRelease(response);
    return result;
}

int request(ZNStreamRef stream, CFStringRef cmd, const Fill &fill)
{
    return request(stream, cmd, fill, answerResult);
}

int requestDictionary(ZNStreamRef stream, CFStringRef cmd, const Fill &fill,
                      const std::function<int(CFDictionaryRef)> &read)
{
    return request(stream, cmd, fill, [&read](ZNHttpMessageRef response) {
        CFDictionaryRef answer = answerDictionary(response);
        return answer ? read(answer) : kErrorNoContent;
    });
}

} // namespace bridge
