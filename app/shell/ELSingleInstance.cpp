#include "app/shell/ELSingleInstance.h"

#include "platform/core/ZNHttpMessage.h"
#include "platform/core/ZNIPC.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProduct.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"

#include "platform/core/ZNSocket.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtCore/QFileInfo>
#include <QtCore/QLockFile>
#include <QtCore/QSharedMemory>

namespace {

// A live copy answers a ping at once from its server thread; the hand-over
// waits for the copy's main thread, which may be busy for a moment.
constexpr int kPingTimeoutMs = 3000;
constexpr int kHandOverTimeoutMs = 10000;
// A server that is busy (flooded with connections, or closing its
// connections for another reason) is asked again for this long, at these
// intervals.
constexpr int kHandOverRetryMs = 5000;
constexpr int kHandOverRetryPauseMs = 150;
// Two launches racing for an abandoned segment wait this long for each
// other before going on unguarded.
constexpr int kTakeOverLockTimeoutMs = 5000;

// Nothing is stored in the segment; the size only has to be non-zero and
// the same for every copy.
qsizetype segmentSize(const QString &productName)
{
    return qMax<qsizetype>(productName.size(), 1);
}

// Failures after which the same server may well answer a moment later: its
// connection was closed or reset before the reply came. A missing endpoint
// file, a refused connection (nobody listens) and an error status are
// final.
bool serverWasBusy(int result)
{
    switch (result) {
    case kZNSocketErrorConnectionReset:
    case kZNSocketErrorConnectionAborted:
    case kZNSocketErrorClosed:
    case kZNSocketErrorTimedOut:
        return true;
    default:
        return false;
    }
}

// Connects to the product's server with the token of its endpoint file,
// sends the request and reads the reply, again for a few seconds while the
// server is busy. 0 when the server answered with success.
int sendHandOver(const QString &productName, CFArrayRef arguments, ZNHttpMessageRef response)
{
    ZNHttpMessageRef request = ZNHttpMessageCreateRequest(CFSTR("layers"), CFSTR("instance"));
    if (arguments)
        ZNHttpMessageAddParams(request, CFSTR("arg"), arguments);
    QElapsedTimer timer;
    timer.start();
    int result;
    for (int attempt = 1;; ++attempt) {
        result = ZNIPCSendRequest(productName, request, response, kHandOverTimeoutMs);
        if (!serverWasBusy(result) || timer.elapsed() + kHandOverRetryPauseMs > kHandOverRetryMs)
            break;
        if (attempt == 1)
            ZNLog("Single instance: the running copy of %s is busy (%d); trying again", qUtf8Printable(productName),
                  result);
        QThread::msleep(kHandOverRetryPauseMs);
    }
    ZNHttpMessageRelease(request);
    return result;
}

// A server that accepts this user's token for the product and answers is a
// live copy: the token is made anew at every start and only the server that
// made it accepts it. A missing or unreadable endpoint file, a refused
// connection or a refused token all mean that nobody serves the product.
bool answersPing(const QString &productName)
{
    ZNHttpMessageRef response = ZNHttpMessageCreateResponse();
    const int result = ZNIPCSendRequest(productName, CFSTR("layers"), CFSTR("ping"), nullptr, kPingTimeoutMs, response);
    ZNHttpMessageRelease(response);
    return result == 0;
}

} // namespace

ELSingleInstance::ELSingleInstance(bool checkByMessage)
    : m_checkByMessage(checkByMessage)
{
}

// Deleting a QSharedMemory detaches it; the last detach frees the segment.
ELSingleInstance::~ELSingleInstance() = default;

QString ELSingleInstance::segmentKey(CFStringRef productName)
{
    ZNProductRef product = productName ? ZNProductGetProduct(productName, nullptr) : nullptr;
    if (!product)
        return QString();
    return QStringLiteral("corvel.%1.%2")
        .arg(ZNCFStringToQString(productName), ZNCFStringToQString(ZNProductGetVersion(product)));
}

QString ELSingleInstance::segmentKeyFile(CFStringRef productName)
{
    const QString key = segmentKey(productName);
    if (key.isEmpty())
        return QString();
    const QString folder = QFileInfo(ZNIPCEndpointFilePath(ZNCFStringToQString(productName))).path();
    return folder + QLatin1Char('/') + key;
}

ELSingleInstance::Entry *ELSingleInstance::entryFor(CFStringRef productName)
{
    if (!productName)
        return nullptr;
    const QString name = ZNCFStringToQString(productName);
    auto it = m_entries.find(name);
    if (it != m_entries.end())
        return it->second.get();
    if (!ZNProductGetProduct(productName, nullptr))
        return nullptr;
    auto entry = std::make_unique<Entry>();
    entry->name = name;
    entry->keyFile = segmentKeyFile(productName);
    return m_entries.emplace(name, std::move(entry)).first->second.get();
}

bool ELSingleInstance::holdsSegment(CFStringRef productName) const
{
    if (!productName)
        return false;
    auto it = m_entries.find(ZNCFStringToQString(productName));
    return it != m_entries.end() && it->second->sharedMemory;
}

// A QSharedMemory that has failed once keeps failing with a native key, so
// every attempt uses an object of its own.
std::unique_ptr<QSharedMemory> ELSingleInstance::createSegment(const Entry &entry)
{
    auto memory = std::make_unique<QSharedMemory>();
    memory->setNativeKey(entry.keyFile);
    if (!memory->create(segmentSize(entry.name)))
        return nullptr;
    return memory;
}

std::unique_ptr<QSharedMemory> ELSingleInstance::takeOverAbandonedSegment(const Entry &entry)
{
    // Two launches finding the same abandoned segment take turns, so that
    // one of them ends up holding it.
    QLockFile guard(entry.keyFile + QStringLiteral(".lock"));
    guard.tryLock(kTakeOverLockTimeoutMs);
    // The segment is removed by the last detach: when nobody else is
    // attached, attaching and detaching again frees it. A live holder stays
    // attached, so creating it again fails and the product runs.
    {
        QSharedMemory stale;
        stale.setNativeKey(entry.keyFile);
        if (stale.attach())
            stale.detach();
    }
    return createSegment(entry);
}

bool ELSingleInstance::isRunning(CFStringRef productName, CFArrayRef arguments, bool releaseWhenFree)
{
    Entry *entry = entryFor(productName);
    if (!entry)
        return false;

    m_lastHandOver = HandOver::NotTried;
    if (m_checkByMessage) {
        ZNHttpMessageRef response = ZNHttpMessageCreateResponse();
        const bool answered = sendHandOver(entry->name, arguments, response) == 0 && ZNHttpMessageGetContent(response);
        ZNHttpMessageRelease(response);
        if (answered)
            m_lastHandOver = HandOver::Delivered;
        return answered;
    }

    // Asked again while this process holds it: nobody else runs.
    if (entry->sharedMemory)
        return false;

    QDir().mkpath(QFileInfo(entry->keyFile).path());
    std::unique_ptr<QSharedMemory> held = createSegment(*entry);
    if (!held && !answersPing(entry->name)) {
        held = takeOverAbandonedSegment(*entry);
        if (held)
            ZNLog("Single instance: took over the marker of %s left by a copy that ended without shutting down",
                  qUtf8Printable(entry->name));
    }
    if (held) {
        if (!releaseWhenFree)
            entry->sharedMemory = std::move(held);
        return false;
    }

    // Another copy holds it. Its reply's content is not needed; whether the
    // hand-over arrived is kept for the message to the user. A copy that
    // does not answer (still starting, or busy for too long) runs all the
    // same: this process must not start beside it.
    ZNHttpMessageRef response = ZNHttpMessageCreateResponse();
    const int result = sendHandOver(entry->name, arguments, response);
    ZNHttpMessageRelease(response);
    m_lastHandOver = result == 0 ? HandOver::Delivered : HandOver::NotAnswered;
    if (result != 0)
        ZNLog("Single instance: the running copy of %s did not take the hand-over (%d)", qUtf8Printable(entry->name),
              result);
    return true;
}
