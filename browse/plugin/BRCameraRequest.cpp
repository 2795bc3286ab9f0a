#include "browse/plugin/BRCameraRequest.h"

#include "platform/core/ZNHttpMessage.h"
#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/corefoundation/CFQtBridge.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonParseError>

namespace {

void refuse(QJsonObject &response, const char *message)
{
    response.insert(QStringLiteral("message"), QString::fromLatin1(message));
    response.insert(QStringLiteral("success"), false);
}

} // namespace

BRCameraRequestBody BRCameraRequestReadBody(ZNHttpMessageRef request, QJsonObject &outRequest,
                                            QJsonObject &outResponse)
{
    outRequest = QJsonObject();
    if (ZNCFStringToQString(ZNHttpMessageGetRawContentType(request)) != QLatin1String("application/json")) {
        refuse(outResponse, "Content type not understood");
        ZNLog("Received a /camera API call that did not have Content-type set to application/json.");
        return BRCameraRequestBody::kRefused;
    }
    const QByteArray body = ZNCFDataToByteArray(ZNHttpMessageGetRawContent(request));
    if (body.isEmpty())
        return BRCameraRequestBody::kNone;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Every request is an object; valid JSON of another shape cannot be one.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        refuse(outResponse, "Json request could not be parsed");
        ZNLog("Received a /camera API call containing json that could not be parsed.");
        return BRCameraRequestBody::kRefused;
    }
    outRequest = document.object();
    return BRCameraRequestBody::kObject;
}

int BRCameraRequestWriteReply(ZNHttpMessageRef reply, QJsonObject response)
{
    if (!response.contains(QStringLiteral("success")))
        refuse(response, "Unknown error");
    CFDataRef json = ZNCFDataCreateFromByteArray(QJsonDocument(response).toJson(QJsonDocument::Indented));
    const int result = ZNHttpMessageSetContentJson(reply, json);
    CFRelease(json);
    return result;
}
