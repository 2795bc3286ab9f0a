// The "/camera" requests of the local server: which bodies reach the
// tethered-shooting pane, and what the caller gets back.

#include "browse/controller/IBRController.h"
#include "browse/plugin/BRCameraRequest.h"
#include "browse/plugin/BRPlugin.h"

#include "platform/core/ZNHttpMessage.h"
#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <gtest/gtest.h>

#include <optional>

namespace {

const char *const kWrongTypeLine =
    "Received a /camera API call that did not have Content-type set to application/json.";
const char *const kParseLine = "Received a /camera API call containing json that could not be parsed.";

// A "camera" request whose body has the given type (none: a request without
// a body) and its empty reply.
struct CameraExchange
{
    CameraExchange(const char *contentType, const QByteArray &body)
        : request(ZNHttpMessageCreateRequest(CFSTR("camera"), nullptr))
        , reply(ZNHttpMessageCreateResponse())
    {
        if (contentType) {
            CFDataRef bytes = ZNCFDataCreateFromByteArray(body);
            CFStringRef type = ZNCFStringCreateFromQString(QString::fromLatin1(contentType));
            ZNHttpMessageSetRawContent(request, bytes, type);
            CFRelease(type);
            CFRelease(bytes);
        }
    }
    ~CameraExchange()
    {
        ZNHttpMessageRelease(request);
        ZNHttpMessageRelease(reply);
    }
    // The reply's JSON object; nothing when the reply has no JSON content.
    std::optional<QJsonObject> replyJson() const
    {
        if (ZNCFStringToQString(ZNHttpMessageGetRawContentType(reply)) != QLatin1String("application/json"))
            return std::nullopt;
        return QJsonDocument::fromJson(ZNCFDataToByteArray(ZNHttpMessageGetRawContent(reply))).object();
    }

    ZNHttpMessageRef request;
    ZNHttpMessageRef reply;
};

QJsonObject refusal(const char *message)
{
    return {{QStringLiteral("message"), QString::fromLatin1(message)}, {QStringLiteral("success"), false}};
}

struct LogCapture
{
    LogCapture()
    {
        ZNLogCapture::clear();
        ZNLogCapture::start();
    }
    ~LogCapture() { ZNLogCapture::stop(); }
    QStringList lines() const { return ZNLogCapture::lines(); }
};

TEST(BRCameraRequest, ReadingTheBody)
{
    const QByteArray status = R"({"action": "status"})";
    const struct {
        const char *type;
        QByteArray body;
        BRCameraRequestBody result;
        const char *refusal;  // the response's message, null when none
        const char *logLine;
    } cases[] = {
        {"application/json", status, BRCameraRequestBody::kObject, nullptr, nullptr},
        {"application/json", R"({})", BRCameraRequestBody::kObject, nullptr, nullptr},
        // The type is compared exactly: no other case, no parameters.
        {"Application/JSON", status, BRCameraRequestBody::kRefused, "Content type not understood", kWrongTypeLine},
        {"application/json; charset=utf-8", status, BRCameraRequestBody::kRefused, "Content type not understood",
         kWrongTypeLine},
        {"text/plain", status, BRCameraRequestBody::kRefused, "Content type not understood", kWrongTypeLine},
        {nullptr, QByteArray(), BRCameraRequestBody::kRefused, "Content type not understood", kWrongTypeLine},
        {"application/json", QByteArray(), BRCameraRequestBody::kNone, nullptr, nullptr},
        {"application/json", R"({"action": )", BRCameraRequestBody::kRefused, "Json request could not be parsed",
         kParseLine},
        // Valid JSON that is no object cannot be a request.
        {"application/json", R"(["status"])", BRCameraRequestBody::kRefused, "Json request could not be parsed",
         kParseLine},
        {"application/json", R"("status")", BRCameraRequestBody::kRefused, "Json request could not be parsed",
         kParseLine},
    };
    for (const auto &c : cases) {
        LogCapture log;
        CameraExchange exchange(c.type, c.body);
        QJsonObject request{{QStringLiteral("stale"), 1}};
        QJsonObject response;
        EXPECT_EQ(BRCameraRequestReadBody(exchange.request, request, response), c.result) << c.type << c.body.data();
        EXPECT_EQ(response, c.refusal ? refusal(c.refusal) : QJsonObject()) << c.type << c.body.data();
        EXPECT_EQ(request, c.result == BRCameraRequestBody::kObject ? QJsonDocument::fromJson(c.body).object()
                                                                    : QJsonObject())
            << c.type << c.body.data();
        EXPECT_EQ(log.lines(), c.logLine ? QStringList{QString::fromLatin1(c.logLine)} : QStringList())
            << c.type << c.body.data();
    }

    // A request whose parameters travel in the message form is no JSON
    // request either.
    ZNHttpMessageRef withParams = ZNHttpMessageCreateRequest(CFSTR("camera"), CFSTR("status"));
    QJsonObject request, response;
    EXPECT_EQ(BRCameraRequestReadBody(withParams, request, response), BRCameraRequestBody::kRefused);
    ZNHttpMessageRelease(withParams);
}

// Stands in for the browse controller: answers with what the test set.
struct CameraController : IBRController {
    bool gridContainsKey(const ZNExploreKey &) override { return false; }
    bool isInNestedFolderOfView(const ZNExploreKey &) override { return false; }
    void selectItem(const ZNExploreKey &) override {}
    ZNExploreKey mostSelectedKey() override { return ZNExploreKey(); }
    std::vector<ZNExploreKey> targetKeys(int, int) override { return {}; }
    int readCachedPreview(const ZNExploreKey &, int, int, const QString &, QImage *&) override { return 0; }
    void setRating(const std::vector<ZNExploreKey> &, int) override {}
    void setLikeDislikeState(const std::vector<ZNExploreKey> &, int) override {}
    bool setColorLabel(const std::vector<ZNExploreKey> &, const QString &) override { return false; }
    QWidget *ratingWidget() const override { return nullptr; }
    QWidget *likeDislikeWidget() const override { return nullptr; }
    QWidget *colorLabelButton() const override { return nullptr; }

    void tetheredShootingRequest(const QJsonObject &request, QJsonObject &response) override
    {
        received.append(request);
        for (auto it = answer.begin(); it != answer.end(); ++it)
            response.insert(it.key(), it.value());
    }

    QJsonObject answer;
    QList<QJsonObject> received;
};

class CameraRequests : public ::testing::Test
{
protected:
    void TearDown() override { plugin->setBrowseController(nullptr); }

    BRPlugin *plugin = BRPlugin::sharedInstance();
    CameraController controller;
};

TEST_F(CameraRequests, WithoutTheBrowseModuleTheReplyStaysEmpty)
{
    ASSERT_EQ(plugin->browseController(), nullptr);
    for (const char *type : {"application/json", "text/plain"}) {
        LogCapture log;
        CameraExchange exchange(type, R"({"action": "status"})");
        EXPECT_EQ(plugin->handleCameraRequest(exchange.request, exchange.reply), 0);
        EXPECT_EQ(ZNHttpMessageGetRawContent(exchange.reply), nullptr) << type;
        EXPECT_EQ(ZNHttpMessageGetContent(exchange.reply), nullptr) << type;
        EXPECT_TRUE(log.lines().isEmpty()) << type;
    }
}

TEST_F(CameraRequests, ThePaneAnswersValidRequestsOnly)
{
    plugin->setBrowseController(&controller);
    const QJsonObject statusAnswer{{QStringLiteral("success"), true},
                                   {QStringLiteral("enabled"), false},
                                   {QStringLiteral("camera"), QString()}};
    const struct {
        const char *type;
        QByteArray body;
        QJsonObject answer;  // what the pane writes
        bool reachesPane;
        QJsonObject reply;
    } cases[] = {
        {"application/json", R"({"action": "status"})", statusAnswer, true, statusAnswer},
        // A pane that leaves "success" out: the caller still gets an answer.
        {"application/json", R"({"action": "status"})", {}, true, refusal("Unknown error")},
        {"application/json", QByteArray(), statusAnswer, false, refusal("Unknown error")},
        {"application/JSON", R"({"action": "status"})", statusAnswer, false, refusal("Content type not understood")},
        {"application/json", "{action: status}", statusAnswer, false, refusal("Json request could not be parsed")},
    };
    for (const auto &c : cases) {
        controller.answer = c.answer;
        controller.received.clear();
        CameraExchange exchange(c.type, c.body);
        EXPECT_EQ(plugin->handleCameraRequest(exchange.request, exchange.reply), 0);
        EXPECT_EQ(controller.received.size(), c.reachesPane ? 1 : 0) << c.type << c.body.data();
        if (c.reachesPane && !controller.received.isEmpty())
            EXPECT_EQ(controller.received.first(), QJsonDocument::fromJson(c.body).object());
        EXPECT_EQ(exchange.replyJson(), c.reply) << c.type << c.body.data();
    }
}

} // namespace
