// The object form of the local request protocol: a request read from a
// stream is answered on that same stream, and record contents (a message
// built on a dictionary, an error answer) arrive as the dictionaries the
// handle form reads.

#include "platform/core/CHTTPMessage.h"
#include "platform/core/ZNStream.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"

#include <gtest/gtest.h>

namespace {

// One memory stream plays both ends: what is written is read back from the
// position the test sets.
int32_t answerResult(CHTTPMessage &answer)
{
    CBaseRecord record(answer.GetResponse());
    return record.GetFieldInt(CFSTR("result"));
}

TEST(CHTTPMessage, RequestIsAnsweredOnTheStreamItWasReadFrom)
{
    struct Case {
        const char *name;
        int content;  // 0: a message with "layer_id", 1: an error answer, 2: binary
    } cases[] = {{"message", 0}, {"error", 1}, {"binary", 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ZNStreamRef stream = ZNStreamCreateForData(nullptr);
        CHTTPMessage *sent = new CHTTPMessage(CFSTR("plugin_proxy"), CFSTR("create_layer"));
        sent->SetBinaryForm(true);
        EXPECT_EQ(sent->AddParam(CFSTR("name"), CFSTR("Copy")), 0);
        EXPECT_EQ(sent->AddParam(CFSTR("count"), 3), 0);
        ASSERT_EQ(sent->Write(stream), 0);
        sent->Release();
        const int64_t requestEnd = ZNStreamGetPos(stream);
        ASSERT_EQ(ZNStreamSetPos(stream, 0), 0);

        CHTTPMessage *request = new CHTTPMessage(kHTTPMessageRequest);
        CHTTPMessage *response = new CHTTPMessage(kHTTPMessageResponse);
        ASSERT_EQ(request->Read(stream), 0);
        EXPECT_TRUE(request->IsRequest());
        EXPECT_EQ(ZNCFStringToQString(request->GetUri()), QStringLiteral("plugin_proxy"));
        EXPECT_EQ(ZNCFStringToQString(request->GetParamCmd()), QStringLiteral("create_layer"));
        EXPECT_EQ(ZNCFStringToQString(request->GetParam(CFSTR("name"))), QStringLiteral("Copy"));
        EXPECT_EQ(request->GetParamInt(CFSTR("count")), 3);
        EXPECT_EQ(request->GetParamInt(CFSTR("missing"), -7), -7);
        EXPECT_FALSE(request->GetParam(CFSTR("count")));  // not a string
        if (c.content == 0) {
            CBaseMsg msg;
            msg.SetField(CFSTR("layer_id"), 77);
            msg.SetField(CFSTR("gone"), 1);
            msg.SetField(CFSTR("gone"), CFTypeRef(nullptr));
            response->SetContent(msg);
        } else if (c.content == 1) {
            CBaseResponse error;
            EXPECT_EQ(error.GetResult(), 0);
            error.SetResult(1006);
            response->SetContent(error);
        } else {
            CFDataRef bytes = CFDataCreate(nullptr, reinterpret_cast<const uint8_t *>("\0\1\2"), 3);
            response->SetContent(bytes);
            CFRelease(bytes);
        }
        ASSERT_EQ(request->SendResponse(response), 0);
        request->Release();
        response->Release();

        ASSERT_EQ(ZNStreamSetPos(stream, requestEnd), 0);
        CHTTPMessage answer(kHTTPMessageResponse);
        ASSERT_EQ(answer.Read(stream), 0);
        if (c.content == 0) {
            ASSERT_TRUE(answer.GetResponse());
            EXPECT_EQ(CFDictionaryGetCount(answer.GetResponse()), 1);
            EXPECT_EQ(CBaseMsg(answer.GetResponse()).GetFieldInt(CFSTR("layer_id")), 77);
            EXPECT_EQ(answerResult(answer), 0);
        } else if (c.content == 1) {
            EXPECT_EQ(answerResult(answer), 1006);
        } else {
            EXPECT_FALSE(answer.GetResponse());
            ASSERT_TRUE(answer.GetData());
            EXPECT_EQ(CFDataGetLength(answer.GetData()), 3);
        }
        ZNStreamRelease(stream);
    }
}

TEST(CHTTPMessage, AnswerWithoutAStreamOrResponseIsRefused)
{
    CHTTPMessage request(kHTTPMessageRequest);
    CHTTPMessage response(kHTTPMessageResponse);
    EXPECT_EQ(request.SendResponse(&response), 1026);  // never read
    EXPECT_EQ(request.Read(nullptr), 1026);
    ZNStreamRef empty = ZNStreamCreateForData(nullptr);
    EXPECT_NE(request.Read(empty), 0);
    EXPECT_EQ(request.SendResponse(nullptr), 1026);
    ZNStreamRelease(empty);
}

TEST(CHTTPMessage, RecordFieldsReadAsIntegersOnlyWhenNumeric)
{
    CBaseRecord record;
    record.SetField(CFSTR("n"), -5);
    record.SetField(CFSTR("b"), kCFBooleanTrue);
    record.SetField(CFSTR("s"), CFSTR("12"));
    EXPECT_EQ(record.GetFieldInt(CFSTR("n")), -5);
    EXPECT_EQ(record.GetFieldInt(CFSTR("b")), 1);
    EXPECT_EQ(record.GetFieldInt(CFSTR("s"), 9), 9);
    EXPECT_EQ(record.GetFieldInt(CFSTR("none"), 4), 4);
    // A record built on a dictionary holds a copy: changing it leaves the
    // source alone.
    CBaseMsg copy(record.GetDictionary());
    copy.SetField(CFSTR("n"), 8);
    EXPECT_EQ(record.GetFieldInt(CFSTR("n")), -5);
    EXPECT_EQ(copy.GetFieldInt(CFSTR("n")), 8);
}

} // namespace
