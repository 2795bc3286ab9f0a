#include "platform/qtcore/ZNQtSysInfo.h"

#include <QtCore/QFile>
#include <QtCore/QSysInfo>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeySequence>

namespace {

QString readFirstLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readLine()).trimmed();
}

} // namespace

bool ZNQtSysInfo::isMacPlatform()
{
#if defined(Q_OS_MACOS)
    return true;
#else
    return false;
#endif
}

bool ZNQtSysInfo::isWinPlatform()
{
#if defined(Q_OS_WIN)
    return true;
#else
    return false;
#endif
}

bool ZNQtSysInfo::isLinuxPlatform()
{
#if defined(Q_OS_LINUX)
    return true;
#else
    return false;
#endif
}

bool ZNQtSysInfo::catalinaOrGreater()
{
    return false;
}

bool ZNQtSysInfo::windowOpacitySupported()
{
    // The offscreen and minimal platforms, and X servers without a
    // compositor, ignore window opacity.
    const QString platform = QGuiApplication::platformName();
    return !platform.isEmpty() && platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

bool ZNQtSysInfo::isDebugBuild()
{
#if defined(QT_NO_DEBUG) || defined(NDEBUG)
    return false;
#else
    return true;
#endif
}

QString ZNQtSysInfo::osName()
{
    return QSysInfo::prettyProductName();
}

QString ZNQtSysInfo::osVersionString()
{
    return QSysInfo::productVersion();
}

QString ZNQtSysInfo::osBuildVersion()
{
    return QSysInfo::kernelVersion();
}

QString ZNQtSysInfo::cpuDescription()
{
    QFile file(QStringLiteral("/proc/cpuinfo"));
    if (file.open(QIODevice::ReadOnly)) {
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine());
            if (line.startsWith(QLatin1String("model name"))) {
                const qsizetype colon = line.indexOf(QLatin1Char(':'));
                if (colon >= 0)
                    return line.mid(colon + 1).trimmed();
            }
        }
    }
    return QSysInfo::currentCpuArchitecture();
}

QString ZNQtSysInfo::hwModel()
{
    return readFirstLine(QStringLiteral("/sys/class/dmi/id/product_name"));
}

QString ZNQtSysInfo::hwManufacture()
{
    return readFirstLine(QStringLiteral("/sys/class/dmi/id/sys_vendor"));
}

QKeySequence ZNQtSysInfo::minimizeScreenKeySequence()
{
    return QKeySequence(Qt::CTRL | Qt::Key_M);
}

QKeySequence ZNQtSysInfo::fullScreenKeySequence()
{
    return QKeySequence(QKeySequence::FullScreen).isEmpty() ? QKeySequence(Qt::Key_F11)
                                                            : QKeySequence(QKeySequence::FullScreen);
}
