#include "platform/core/ZNLog.h"

#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct LogState
{
    QMutex mutex;
    std::vector<std::unique_ptr<QFile>> files;
    bool capturing = false;
    QStringList captured;
};

LogState &state()
{
    static LogState s;
    return s;
}

std::atomic<bool> sDebugAssert{true};

// Writes one line everywhere it belongs. The bare text (without the newline)
// is what the capture keeps; the files get a timestamp in front.
void writeLine(QString text)
{
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    const QByteArray bare = text.toUtf8();
    LogState &s = state();
    QMutexLocker lock(&s.mutex);
    if (s.capturing)
        s.captured.append(text);
    std::fwrite(bare.constData(), 1, size_t(bare.size()), stderr);
    std::fputc('\n', stderr);
    if (s.files.empty())
        return;
    QByteArray line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz ")).toUtf8();
    line += bare;
    line += '\n';
    for (const auto &f : s.files) {
        f->write(line);
        f->flush();
    }
}

const char *baseName(const char *file)
{
    if (!file)
        return nullptr;
    const char *slash = std::strrchr(file, '/');
    const char *back = std::strrchr(file, '\\');
    const char *cut = slash > back ? slash : back;
    return cut ? cut + 1 : file;
}

QString sourcePrefix(const QString &source, int code)
{
    if (source.isEmpty() && code == 0)
        return QString();
    if (code == 0)
        return source + QStringLiteral(": ");
    if (source.isEmpty())
        return QStringLiteral("[%1]: ").arg(code);
    return QStringLiteral("%1 [%2]: ").arg(source).arg(code);
}

} // namespace

void ZNLogEvent(int code, const char *file, int line)
{
    const char *base = baseName(file);
    if (base && *base)
        writeLine(QStringLiteral("Event %1 (%2:%3)").arg(code).arg(QString::fromUtf8(base)).arg(line));
    else
        writeLine(QStringLiteral("Event %1").arg(code));
}

int ZNLogFailure(int code, const char *file, int line)
{
    constexpr int kCancelled = 1007;
    if (code != 0 && code != kCancelled)
        ZNLogEvent(code, file, line);
    return code;
}

void ZNLogV(const char *format, va_list args)
{
    writeLine(ZNCFFormatToQString(format, args));
}

void ZNLog(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    ZNLogV(format, args);
    va_end(args);
}

void ZNLogUTF8(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    ZNLogV(format, args);
    va_end(args);
}

static void logWithParamsV(int, const QString &source, int code, const char *format, va_list args)
{
    writeLine(sourcePrefix(source, code) + ZNCFFormatToQString(format, args));
}

void ZNLogWithParams(int level, const char *source, int code, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    logWithParamsV(level, source ? QString::fromUtf8(source) : QString(), code, format, args);
    va_end(args);
}

void ZNLogWithParams(int level, CFStringRef source, int code, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    logWithParamsV(level, ZNCFStringToQString(source), code, format, args);
    va_end(args);
}

void ZNLogNoArgs(CFStringRef text)
{
    writeLine(ZNCFStringToQString(text));
}

static void logError(const QString &domain, int code, const char *file, int line)
{
    QString text = QStringLiteral("Error %1 in %2").arg(code).arg(domain);
    const char *base = baseName(file);
    if (base && *base)
        text += QStringLiteral(" (%1:%2)").arg(QString::fromUtf8(base)).arg(line);
    writeLine(text);
}

void ZNLogError(const char *domain, int code, const char *file, int line)
{
    logError(domain ? QString::fromUtf8(domain) : QString(), code, file, line);
}

void ZNLogError(CFStringRef domain, int code, const char *file, int line)
{
    logError(ZNCFStringToQString(domain), code, file, line);
}

ZNLogStyle ZNLogGetDefaultLogStyle()
{
    return ZNLogStyle{{1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}};
}

void ZNLogWithStyle(const ZNLogStyle &, CFStringRef text)
{
    writeLine(ZNCFStringToQString(text));
}

void ZNLogWithStyle(const ZNLogStyle &, const char *utf8Text)
{
    writeLine(QString::fromUtf8(utf8Text ? utf8Text : ""));
}

void ZNLogSetDebugAssert(bool enabled)
{
    sDebugAssert.store(enabled);
}

bool ZNLogGetDebugAssert()
{
    return sDebugAssert.load();
}

int ZNLogAddFileLogger(const QString &path)
{
    if (path.isEmpty())
        return 1002;
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append))
        return 1002;
    LogState &s = state();
    QMutexLocker lock(&s.mutex);
    s.files.push_back(std::move(file));
    return 0;
}

int ZNLogAddFileLogger(CFURLRef url)
{
    CFStringRef path = url ? CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle) : nullptr;
    if (!path)
        return 1002;
    const QString p = ZNCFStringToQString(path);
    CFRelease(path);
    return ZNLogAddFileLogger(p);
}

void ZNLogRemoveFileLoggers()
{
    LogState &s = state();
    QMutexLocker lock(&s.mutex);
    s.files.clear();
}

namespace ZNLogCapture {

void start()
{
    LogState &s = state();
    QMutexLocker lock(&s.mutex);
    s.capturing = true;
}

void stop()
{
    LogState &s = state();
    QMutexLocker lock(&s.mutex);
    s.capturing = false;
}

QStringList lines()
{
    LogState &s = state();
    QMutexLocker lock(&s.mutex);
    return s.captured;
}

void clear()
{
    LogState &s = state();
    QMutexLocker lock(&s.mutex);
    s.captured.clear();
}

} // namespace ZNLogCapture
