#include "platform/core/ZNProcess.h"

#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFSet.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMetaObject>
#include <QtCore/QProcess>
#include <QtCore/QStringList>
#include <QtCore/QThread>

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#ifndef HUSHDESK_BUILD_STRING
#define HUSHDESK_BUILD_STRING "27.0.0"
#endif

namespace {

QStringList buildParts()
{
    return QString::fromUtf8(HUSHDESK_BUILD_STRING).split(QLatin1Char('.'), Qt::KeepEmptyParts);
}

// The thread that ran static set-up: the process's first thread.
const pid_t sFirstThread = pid_t(::getpid());

} // namespace

CFStringRef ZNProcessGetBuildString()
{
    return CFSTR(HUSHDESK_BUILD_STRING);
}

int ZNProcessGetBuildNumber()
{
    const QStringList parts = buildParts();
    return parts.size() > 1 ? parts[1].toInt() : 0;
}

CFStringRef ZNProcessGetAppVersion()
{
    static const CFStringRef version = [] {
        const QStringList parts = buildParts();
        const QString v = parts.value(0) + QLatin1Char('.') + (parts.size() > 2 ? parts[2] : QStringLiteral("0"));
        return CFStringMakeConstantString(v.toUtf8().constData());
    }();
    return version;
}

CFStringRef ZNProcessGetDeveloperBranchName()
{
    static const CFStringRef branch = CFStringMakeConstantString(qgetenv("HUSHDESK_BRANCH").constData());
    return branch;
}

bool ZNProcessIsLocalBuild()
{
    return qgetenv("HUSHDESK_LOCAL_BUILD") == "1";
}

int ZNProcessGetNumProcessors()
{
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? int(n) : 1;
}

uint64_t ZNProcessGetPhysicalMem()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return uint64_t(pages) * uint64_t(pageSize);
}

uint64_t ZNProcessGetActualPhysicalMem()
{
    const uint64_t physical = ZNProcessGetPhysicalMem();
    // cgroup v2 first, then v1; "max" or a huge v1 value means no limit.
    for (const char *path : {"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory/memory.limit_in_bytes"}) {
        QFile f(QString::fromLatin1(path));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        bool ok = false;
        const uint64_t limit = f.readAll().trimmed().toULongLong(&ok);
        if (ok && limit > 0 && limit < physical)
            return limit;
        break;
    }
    return physical;
}

CFArrayRef ZNProcessGetCmdLineCopy()
{
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    QFile f(QStringLiteral("/proc/self/cmdline"));
    QList<QByteArray> parts;
    if (f.open(QIODevice::ReadOnly)) {
        QByteArray all = f.readAll();
        if (all.endsWith('\0'))
            all.chop(1);
        if (!all.isEmpty())
            parts = all.split('\0');
    }
    if (parts.isEmpty() && QCoreApplication::instance()) {
        for (const QString &arg : QCoreApplication::arguments())
            parts.append(arg.toUtf8());
    }
    for (const QByteArray &part : parts) {
        CFStringRef s = ZNCFStringCreateFromQString(QString::fromLocal8Bit(part));
        CFArrayAppendValue(array, s);
        CFRelease(s);
    }
    return array;
}

bool ZNProcessGetSandboxed()
{
    return false;
}

bool ZNProcessIsSandboxed()
{
    return false;
}

int32_t ZNProcessGetPID()
{
    return int32_t(::getpid());
}

uint32_t ZNProcessGetCurrentThreadID()
{
    return uint32_t(::syscall(SYS_gettid));
}

uint32_t ZNProcessGetThreadID()
{
    return ZNProcessGetCurrentThreadID();
}

bool ZNProcessGetIsMainThread()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    return pid_t(::syscall(SYS_gettid)) == sFirstThread;
}

CFSetRef ZNProcessGetPIDSCopy()
{
    CFMutableSetRef set = CFSetCreateMutable(nullptr, 0, &kCFTypeSetCallBacks);
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const int32_t pid = entry.toInt(&ok);
        if (!ok)
            continue;
        CFNumberRef n = CFNumberCreate(nullptr, kCFNumberSInt32Type, &pid);
        CFSetAddValue(set, n);
        CFRelease(n);
    }
    return set;
}

int ZNProcessLaunchApplication2(CFURLRef url, CFArrayRef arguments, uint32_t, int32_t *outPID)
{
    if (outPID)
        *outPID = 0;
    CFStringRef path = url ? CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle) : nullptr;
    if (!path)
        return 1026;
    const QString program = ZNCFStringToQString(path);
    CFRelease(path);
    if (!QFileInfo::exists(program))
        return 1059;
    return ZNProcessStartDetached(program, arguments, outPID);
}

int ZNProcessStartDetached(const QString &program, CFArrayRef arguments, int32_t *outPID)
{
    QStringList args;
    const CFIndex n = arguments ? CFArrayGetCount(arguments) : 0;
    for (CFIndex i = 0; i < n; ++i)
        args << ZNCFStringToQString(static_cast<CFStringRef>(CFArrayGetValueAtIndex(arguments, i)));
    qint64 pid = 0;
    if (!QProcess::startDetached(program, args, QString(), &pid))
        return 1002;
    if (outPID)
        *outPID = int32_t(pid);
    return 0;
}

int ZNProcessKill(int32_t pid)
{
    if (pid <= 0)
        return 1006;
    return ::kill(pid_t(pid), SIGTERM) == 0 ? 0 : 1006;
}

int ZNProcessRunOnMainThread2(void (*fn)(void *), void *context, int wait, int)
{
    if (!fn)
        return 1026;
    if (ZNProcessGetIsMainThread()) {
        fn(context);
        return 0;
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return 1016;
    const bool ok = QMetaObject::invokeMethod(app, [fn, context] { fn(context); },
                                              wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
    return ok ? 0 : 1016;
}

int ZNProcessOpenFrameworkAgain(void *moduleHandle, void **flag)
{
    if (flag)
        *flag = moduleHandle ? moduleHandle : reinterpret_cast<void *>(uintptr_t(1));
    return 0;
}
