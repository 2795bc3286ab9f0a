#include "platform/qtcore/services/ZNCoreMLRemoteInferenceService.h"

#include "platform/core/ZNLog.h"

#include <QtCore/QUrl>
#include <QtNetwork/QHostAddress>

ZNCoreMLRemoteInferenceService *ZNCoreMLRemoteInferenceService::sharedInstance()
{
    static ZNCoreMLRemoteInferenceService instance;
    return &instance;
}

bool ZNCoreMLRemoteInferenceService::isLoopbackUrl(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || (parsed.scheme() != QLatin1String("http") && parsed.scheme() != QLatin1String("https")))
        return false;
    const QString host = parsed.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

int ZNCoreMLRemoteInferenceService::startup(const QString &url, std::shared_ptr<ZNCoreMLAuthProvider> provider)
{
    mStarted = false;
    mUrl.clear();
    mProvider.reset();
    if (url.isEmpty())
        return 0;
    // The user's token would travel with every request: only a server on
    // this machine is trusted with it.
    if (!isLoopbackUrl(url)) {
        ZNLogUTF8("Remote inference: \"%s\" is not a loopback address; the service stays off.\n",
                  url.toUtf8().constData());
        ZNLogEvent(1005, __FILE__, __LINE__);
        return 1005;
    }
    mUrl = url;
    mProvider = std::move(provider);
    mStarted = true;
    return 0;
}

int ZNCoreMLRemoteInferenceService::shutdown()
{
    mStarted = false;
    mProvider.reset();
    return 0;
}
