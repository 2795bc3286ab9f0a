#include "platform/core/ZNIPC.h"

#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFRuntime.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMessageAuthenticationCode>
#include <QtCore/QRandomGenerator>
#include <QtCore/QStandardPaths>
#include <QtCore/QString>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ZN_CF_CONSTANT_STRING(kZNIPCTokenHeader, "X-Hushdesk-Token")
ZN_CF_CONSTANT_STRING(kZNIPCAuthUri, "auth")
ZN_CF_CONSTANT_STRING(kZNIPCAuthRoleHeader, "X-Hushdesk-Role")
ZN_CF_CONSTANT_STRING(kZNIPCAuthNonceHeader, "X-Hushdesk-Nonce")
ZN_CF_CONSTANT_STRING(kZNIPCAuthProofHeader, "X-Hushdesk-Proof")
ZN_CF_CONSTANT_STRING(kZNIPCAuthPairHeader, "X-Hushdesk-Pair")

namespace {

QString endpointFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return dir;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The file's contents when it is a plain file of this user that nobody
// else can read or write; empty otherwise.
QByteArray readPrivateFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0 &&
        st.st_size < 4096) {
        bytes.resize(4096);
        ssize_t n;
        do {
            n = ::read(fd, bytes.data(), size_t(bytes.size()));
        } while (n < 0 && errno == EINTR);
        bytes.resize(n > 0 ? qsizetype(n) : 0);
    }
    ::close(fd);
    return bytes;
}

bool parseEndpoint(const QByteArray &bytes, uint16_t *outPort, QByteArray *outToken, int32_t *outPID = nullptr)
{
    uint port = 0;
    QByteArray token;
    for (const QByteArray &line : bytes.split('\n')) {
        if (line.startsWith("port="))
            port = line.mid(5).trimmed().toUInt();
        else if (line.startsWith("token="))
            token = line.mid(6).trimmed();
        else if (line.startsWith("pid=") && outPID)
            *outPID = line.mid(4).trimmed().toInt();
    }
    if (port == 0 || port > 65535 || token.isEmpty())
        return false;
    if (outPort)
        *outPort = uint16_t(port);
    if (outToken)
        *outToken = token;
    return true;
}

} // namespace

QString ZNIPCEndpointFilePath(const QString &productName)
{
    QString name = productName;
    for (QChar &c : name) {
        const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                        (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
                        c == QLatin1Char('-') || c == QLatin1Char('_');
        if (!ok)
            c = QLatin1Char('_');
    }
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QLatin1Char('_'));
    return endpointFolder() + QLatin1Char('/') + name + QStringLiteral(".ipc");
}

QByteArray ZNIPCCreateToken()
{
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex();
}

int ZNIPCWriteEndpointFile(const QString &productName, uint16_t port, const QByteArray &token)
{
    const QString path = ZNIPCEndpointFilePath(productName);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // mkstemp makes the file with mode 0600, so the token is never readable
    // by others, not even before the rename.
    QByteArray temp = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        ZN_LOG_EVENT(1002);
        return 1002;
    }
    const QByteArray text = "port=" + QByteArray::number(port) + "\ntoken=" + token + "\npid=" +
                            QByteArray::number(qint64(::getpid())) + '\n';
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.constData(), QFile::encodeName(path).constData()) == 0;
    if (!ok) {
        ::unlink(temp.constData());
        ZN_LOG_EVENT(1002);
        return 1002;
    }
    return 0;
}

int ZNIPCReadEndpointFile(const QString &productName, uint16_t *outPort, QByteArray *outToken)
{
    if (outPort)
        *outPort = 0;
    if (outToken)
        outToken->clear();
    return parseEndpoint(readPrivateFile(ZNIPCEndpointFilePath(productName)), outPort, outToken) ? 0
                                                                                                  : kZNIPCErrorNoEndpoint;
}

void ZNIPCRemoveEndpointFile(const QString &productName, const QByteArray &token)
{
    QByteArray current;
    if (ZNIPCReadEndpointFile(productName, nullptr, &current) == 0 && ZNIPCTokensEqual(current, token))
        QFile::remove(ZNIPCEndpointFilePath(productName));
}

bool ZNIPCTokensEqual(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size() || a.isEmpty())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

int ZNIPCSetRequestToken(ZNHttpMessageRef request, const QByteArray &token)
{
    CFStringRef value = ZNCFStringCreateFromQString(QString::fromLatin1(token));
    const int result = ZNHttpMessageSetHeader(request, kZNIPCTokenHeader, value);
    CFRelease(value);
    return result;
}

int ZNIPCConnect(const QString &productName, int timeoutMs, ZNStreamRef *outStream, QByteArray *outToken)
{
    if (outStream)
        *outStream = nullptr;
    if (!outStream) {
        ZN_LOG_EVENT(1026);
        return 1026;
    }
    uint16_t port = 0;
    QByteArray token;
    int result = ZNIPCReadEndpointFile(productName, &port, &token);
    if (result != 0)
        return result;
    ZNSocketRef socket = ZNSocketCreate();
    result = ZNSocketSetAddressHostName(socket, CFSTR("127.0.0.1"), port);
    if (result == 0)
        result = ZNSocketSetTimeoutsMs(socket, timeoutMs, timeoutMs);
    if (result == 0)
        result = ZNSocketOpen(socket);
    if (result == 0) {
        *outStream = ZNStreamCreateForSocket(socket);
        if (outToken)
            *outToken = token;
    }
    ZNSocketRelease(socket);
    return result;
}

int ZNIPCExchange(ZNStreamRef stream, const QByteArray &token, ZNHttpMessageRef request, ZNHttpMessageRef response)
{
    if (!stream || !request || !response) {
        ZN_LOG_EVENT(1026);
        return 1026;
    }
    int result = ZNIPCSetRequestToken(request, token);
    if (result == 0)
        result = ZNHttpMessageWrite(request, stream);
    if (result == 0)
        result = ZNHttpMessageRead(response, stream);
    if (result == 0 && (ZNHttpMessageGetStatus(response) < 200 || ZNHttpMessageGetStatus(response) > 299))
        result = kZNIPCErrorRefused;
    return result;
}

int ZNIPCSendRequest(const QString &productName, ZNHttpMessageRef request, ZNHttpMessageRef response, int timeoutMs)
{
    ZNStreamRef stream = nullptr;
    QByteArray token;
    int result = ZNIPCConnect(productName, timeoutMs, &stream, &token);
    if (result == 0)
        result = ZNIPCExchange(stream, token, request, response);
    if (stream) {
        ZNStreamClose(stream);
        ZNStreamRelease(stream);
    }
    return result;
}

namespace {

void addParam(const void *key, const void *value, void *context)
{
    ZNHttpMessageAddParamValue(static_cast<ZNHttpMessageRef>(context), static_cast<CFStringRef>(key), value);
}

} // namespace

int ZNIPCSendRequest(const QString &productName, CFStringRef uri, CFStringRef cmd, CFDictionaryRef params,
                     int timeoutMs, ZNHttpMessageRef response)
{
    if (!uri || !response) {
        ZN_LOG_EVENT(1026);
        return 1026;
    }
    ZNHttpMessageRef request = ZNHttpMessageCreateRequest(uri, nullptr);
    if (params)
        CFDictionaryApplyFunction(params, addParam, request);
    // The command given wins over a "cmd" among the parameters.
    if (cmd)
        ZNHttpMessageAddParamString(request, CFSTR("cmd"), cmd);
    const int result = ZNIPCSendRequest(productName, request, response, timeoutMs);
    ZNHttpMessageRelease(request);
    return result;
}

int ZNIPCReadEndpointFile(const QString &productName, uint16_t *outPort, QByteArray *outToken, int32_t *outPID)
{
    int32_t pid = 0;
    if (outPort)
        *outPort = 0;
    if (outToken)
        outToken->clear();
    const bool ok = parseEndpoint(readPrivateFile(ZNIPCEndpointFilePath(productName)), outPort, outToken, &pid);
    if (outPID)
        *outPID = ok ? pid : 0;
    return ok ? 0 : kZNIPCErrorNoEndpoint;
}

QByteArray ZNIPCRoleName(int role)
{
    switch (role) {
    case kZNIPCRoleCommand: return QByteArrayLiteral("command");
    case kZNIPCRoleMessage: return QByteArrayLiteral("message");
    default: return {};
    }
}

int ZNIPCRoleFromName(const QByteArray &name)
{
    if (name == "command")
        return kZNIPCRoleCommand;
    if (name == "message")
        return kZNIPCRoleMessage;
    return 0;
}

QByteArray ZNIPCCreateNonce()
{
    return ZNIPCCreateToken();
}

bool ZNIPCIsNonce(const QByteArray &text)
{
    if (text.size() != 64)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

QByteArray ZNIPCAuthProof(const QByteArray &token, char side, int role, const QByteArray &clientNonce,
                          const QByteArray &serverNonce, const QByteArray &pair)
{
    // Each part is followed by a separator that cannot occur in it, so no
    // two different inputs give the same message.
    QByteArray message;
    message += side == 's' ? "server" : "client";
    message += '\n' + ZNIPCRoleName(role) + '\n' + clientNonce + '\n' + serverNonce + '\n' + pair + '\n';
    return QMessageAuthenticationCode::hash(message, token, QCryptographicHash::Sha256).toHex();
}

QByteArray ZNIPCHeaderBytes(ZNHttpMessageRef message, CFStringRef name)
{
    CFStringRef value = ZNHttpMessageGetHeader(message, name);
    return value ? ZNCFStringToQString(value).toLatin1() : QByteArray();
}

void ZNIPCSetHeaderBytes(ZNHttpMessageRef message, CFStringRef name, const QByteArray &value)
{
    CFStringRef text = ZNCFStringCreateFromQString(QString::fromLatin1(value));
    ZNHttpMessageSetHeader(message, name, text);
    CFRelease(text);
}

namespace {

// One bodiless exchange of the handshake; the answer must be 200 without a
// body, within small limits.
int authExchange(ZNStreamRef stream, ZNHttpMessageRef request, ZNHttpMessageRef response)
{
    int result = ZNHttpMessageWrite(request, stream);
    if (result == 0)
        result = ZNHttpMessageSetLimits(response, 4096, 0);
    if (result == 0)
        result = ZNHttpMessageRead(response, stream);
    if (result == 0 && ZNHttpMessageGetStatus(response) != 200)
        result = kZNIPCErrorRefused;
    return result;
}

} // namespace

int ZNIPCAuthenticateClient(ZNStreamRef stream, const QByteArray &token, int role, QByteArray *inOutPair)
{
    if (!stream || token.isEmpty() || ZNIPCRoleName(role).isEmpty() || !inOutPair) {
        ZN_LOG_EVENT(1026);
        return 1026;
    }
    const QByteArray pair = role == kZNIPCRoleMessage ? *inOutPair : QByteArray();
    const QByteArray clientNonce = ZNIPCCreateNonce();
    ZNHttpMessageRef request = ZNHttpMessageCreateRequest(kZNIPCAuthUri, nullptr);
    ZNHttpMessageRef response = ZNHttpMessageCreateResponse();
    ZNIPCSetHeaderBytes(request, kZNIPCAuthRoleHeader, ZNIPCRoleName(role));
    ZNIPCSetHeaderBytes(request, kZNIPCAuthNonceHeader, clientNonce);
    if (!pair.isEmpty())
        ZNIPCSetHeaderBytes(request, kZNIPCAuthPairHeader, pair);
    int result = authExchange(stream, request, response);
    if (result == 0) {
        const QByteArray serverNonce = ZNIPCHeaderBytes(response, kZNIPCAuthNonceHeader);
        const QByteArray expected = ZNIPCAuthProof(token, 's', role, clientNonce, serverNonce, pair);
        if (!ZNIPCIsNonce(serverNonce) || !ZNIPCTokensEqual(ZNIPCHeaderBytes(response, kZNIPCAuthProofHeader), expected)) {
            // Whoever listens there does not hold this launch's token: a
            // process that took the port of a program that has ended, or
            // another program altogether. It is told nothing more.
            ZNLogWithParams(1, "ZNIPC", kZNIPCErrorRefused, "the server on the local port did not prove the token");
            result = kZNIPCErrorRefused;
        } else {
            ZNHttpMessageRelease(request);
            request = ZNHttpMessageCreateRequest(kZNIPCAuthUri, nullptr);
            ZNIPCSetHeaderBytes(request, kZNIPCAuthRoleHeader, ZNIPCRoleName(role));
            ZNIPCSetHeaderBytes(request, kZNIPCAuthProofHeader,
                           ZNIPCAuthProof(token, 'c', role, clientNonce, serverNonce, pair));
            result = authExchange(stream, request, response);
            if (result == kZNIPCErrorRefused)
                ZNLogWithParams(1, "ZNIPC", result, "the local server refused this client's proof of the token");
            if (result == 0 && role == kZNIPCRoleCommand) {
                *inOutPair = ZNIPCHeaderBytes(response, kZNIPCAuthPairHeader);
                if (!ZNIPCIsNonce(*inOutPair))
                    result = kZNIPCErrorRefused;
            }
        }
    }
    ZNHttpMessageRelease(request);
    ZNHttpMessageRelease(response);
    return result;
}
