#include "platform/toolbox/ZNCrashReport.h"

#include "platform/core/ZNLog.h"
#include "platform/core/ZNSignalSafe.h"
#include "platform/corefoundation/CFQtBridge.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QSysInfo>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = int(sizeof(kFatalSignals) / sizeof(kFatalSignals[0]));

struct State {
    QString userName;
    QString userEmail;
    QString productName;
    QString productVersion;
    QString edition;
    QString metaData;
    int buildMode = 0;
    int editionType = 0;
    int hostKind = 0;
    bool consent = false;
    bool running = false;
    QString folder;
    struct sigaction previous[kSignalCount];
};

State &state()
{
    static State s;
    return s;
}

// What the signal handler reads: prepared before the service starts, never
// changed while it runs, and only plain memory.
volatile sig_atomic_t gHandling = 0;
ZNCrashReportCrashCB gCallback = nullptr;
void *gCallbackContext = nullptr;
char gReportPath[4096] = {0};
char gReportHeader[4096] = {0};

QByteArray reportHeader()
{
    const State &s = state();
    QByteArray text;
    text += "Product: " + s.productName.toUtf8() + "\n";
    text += "Version: " + s.productVersion.toUtf8() + "\n";
    text += "Edition: " + s.edition.toUtf8() + "\n";
    text += "Build mode: " + QByteArray::number(s.buildMode) + "\n";
    text += "Edition type: " + QByteArray::number(s.editionType) + "\n";
    text += "Host kind: " + QByteArray::number(s.hostKind) + "\n";
    if (!s.userName.isEmpty())
        text += "User: " + s.userName.toUtf8() + "\n";
    if (!s.userEmail.isEmpty())
        text += "Email: " + s.userEmail.toUtf8() + "\n";
    text += s.metaData.toUtf8();
    return text;
}

void copyInto(char *buffer, size_t size, const QByteArray &text)
{
    const size_t length = std::min(size - 1, size_t(text.size()));
    std::memcpy(buffer, text.constData(), length);
    buffer[length] = 0;
}

// The crash path from here on is async-signal-safe: open, write, close and
// nothing that allocates.
void writeNumber(int fd, long value)
{
    char digits[24];
    int n = 0;
    const bool negative = value < 0;
    unsigned long v = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v && n < 22);
    if (negative)
        digits[n++] = '-';
    char out[24];
    for (int i = 0; i < n; ++i)
        out[i] = digits[n - 1 - i];
    ZNSignalSafeWriteAll(fd, out, size_t(n));
}

bool writeReport(const char *path, int signalNumber)
{
    if (!path[0])
        return false;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    ZNSignalSafeWriteAll(fd, gReportHeader, std::strlen(gReportHeader));
    const char *reason = signalNumber ? "Signal: " : "Test crash (no signal)";
    ZNSignalSafeWriteAll(fd, reason, std::strlen(reason));
    if (signalNumber)
        writeNumber(fd, signalNumber);
    ZNSignalSafeWriteAll(fd, "\n", 1);
    ::close(fd);
    return true;
}

void handleFatalSignal(int signalNumber)
{
    if (!gHandling) {
        gHandling = 1;
        if (gCallback)
            gCallback(gCallbackContext);
        writeReport(gReportPath, signalNumber);
    }
    // The handler was installed to run once; the default action follows.
    ::raise(signalNumber);
}

QString defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/CrashReports");
}

// Prepares the header and the report path; false when the folder cannot be made.
bool prepareReport(const QString &fileName)
{
    State &s = state();
    copyInto(gReportHeader, sizeof(gReportHeader), reportHeader());
    gReportPath[0] = 0;
    if (!s.consent)
        return true;
    const QString folder = ZNCrashReportReportFolder();
    if (!QDir().mkpath(folder))
        return false;
    copyInto(gReportPath, sizeof(gReportPath), QFile::encodeName(folder + QLatin1Char('/') + fileName));
    return true;
}

} // namespace

int ZNCrashReportSetUserName(CFStringRef name)
{
    state().userName = ZNCFStringToQString(name);
    return 0;
}

int ZNCrashReportSetUserEmail(CFStringRef email)
{
    state().userEmail = ZNCFStringToQString(email);
    return 0;
}

int ZNCrashReportSetProductInformation(CFStringRef productName, CFStringRef productVersion, CFStringRef edition)
{
    State &s = state();
    s.productName = ZNCFStringToQString(productName);
    s.productVersion = ZNCFStringToQString(productVersion);
    s.edition = ZNCFStringToQString(edition);
    if (s.running)
        copyInto(gReportHeader, sizeof(gReportHeader), reportHeader());
    return 0;
}

int ZNCrashReportSetMetaData()
{
    State &s = state();
    s.metaData = QStringLiteral("Platform: %1\nQt: %2\nProcess: %3\n")
                     .arg(QSysInfo::prettyProductName(), QString::fromLatin1(qVersion()))
                     .arg(QCoreApplication::applicationPid());
    if (s.running)
        copyInto(gReportHeader, sizeof(gReportHeader), reportHeader());
    return 0;
}

int ZNCrashReportStartup(CFStringRef productName, int buildMode, int editionType, int hostKind, bool consent)
{
    State &s = state();
    if (s.productName.isEmpty())
        s.productName = ZNCFStringToQString(productName);
    s.buildMode = buildMode;
    s.editionType = editionType;
    s.hostKind = hostKind;
    s.consent = consent;
    return 0;
}

int ZNCrashReportSetCrashCB(ZNCrashReportCrashCB callback, void *context)
{
    gCallback = callback;
    gCallbackContext = context;
    return 0;
}

int ZNCrashReportStartService()
{
    State &s = state();
    if (s.running)
        return 0;
    const QString fileName = QStringLiteral("Crash_%1_%2.txt")
                                 .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss")))
                                 .arg(QCoreApplication::applicationPid());
    if (!prepareReport(fileName)) {
        ZNLogEvent(1002, __FILE__, __LINE__);
        return 1002;
    }
    gHandling = 0;
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction action;
        std::memset(&action, 0, sizeof(action));
        action.sa_handler = handleFatalSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigaction(kFatalSignals[i], &action, &s.previous[i]);
    }
    s.running = true;
    return 0;
}

int ZNCrashReportShutdown()
{
    State &s = state();
    if (s.running) {
        for (int i = 0; i < kSignalCount; ++i)
            sigaction(kFatalSignals[i], &s.previous[i], nullptr);
        s.running = false;
    }
    gCallback = nullptr;
    gCallbackContext = nullptr;
    return 0;
}

bool ZNCrashReportIsServiceRunning()
{
    return state().running;
}

int ZNCrashReportTestCrash()
{
    const QString fileName = QStringLiteral("Crash_%1_%2_test.txt")
                                 .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss")))
                                 .arg(QCoreApplication::applicationPid());
    // Keep the real crash path of a running service intact.
    char savedPath[sizeof(gReportPath)];
    std::memcpy(savedPath, gReportPath, sizeof(gReportPath));
    int result = 0;
    if (!prepareReport(fileName)) {
        result = 1002;
    } else {
        if (gCallback)
            gCallback(gCallbackContext);
        if (state().consent && !writeReport(gReportPath, 0))
            result = 1002;
    }
    std::memcpy(gReportPath, savedPath, sizeof(gReportPath));
    if (result)
        ZNLogEvent(result, __FILE__, __LINE__);
    return result;
}

void ZNCrashReportSetReportFolder(const QString &folder)
{
    state().folder = folder;
}

QString ZNCrashReportReportFolder()
{
    const QString &folder = state().folder;
    return folder.isEmpty() ? defaultFolder() : folder;
}
