#include "platform/qtcore/services/ZNCoreMLDeviceManager.h"

#include <QtCore/QFile>
#include <QtCore/QSysInfo>

#include <thread>

// The inference runs on the processor only: the one device is the CPU,
// (1, 0, 0). The id (0, 0, 0), "Auto", lets the service choose and always
// exists.

namespace {
const ZNCoreMLDeviceID kCPU(1, 0, 0);

QString processorName()
{
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    if (cpuinfo.open(QIODevice::ReadOnly)) {
        while (!cpuinfo.atEnd()) {
            const QByteArray line = cpuinfo.readLine();
            if (line.startsWith("model name")) {
                const int colon = line.indexOf(':');
                if (colon > 0)
                    return QString::fromUtf8(line.mid(colon + 1).trimmed());
            }
        }
    }
    return QSysInfo::currentCpuArchitecture();
}
} // namespace

ZNCoreMLDeviceManager *ZNCoreMLDeviceManager::sharedInstance()
{
    static ZNCoreMLDeviceManager instance;
    return &instance;
}

ZNCoreMLDeviceID ZNCoreMLDeviceManager::cpuDevice()
{
    return kCPU;
}

int ZNCoreMLDeviceManager::enumerateDeviceIDs(QList<ZNCoreMLDeviceID> &ids) const
{
    ids = {kCPU};
    return 0;
}

bool ZNCoreMLDeviceManager::exists(const ZNCoreMLDeviceID &id) const
{
    return id.isDefault() || id == kCPU;
}

QString ZNCoreMLDeviceManager::deviceNameByID(const ZNCoreMLDeviceID &id) const
{
    if (id.isDefault())
        return QStringLiteral("Auto");
    if (id == kCPU) {
        static const QString name = QStringLiteral("CPU (%1, %2 threads)")
                                        .arg(processorName())
                                        .arg(std::max(1u, std::thread::hardware_concurrency()));
        return name;
    }
    return QString();
}

ZNCoreMLDeviceID ZNCoreMLDeviceManager::defaultAcceleratorID() const
{
    return kCPU;
}
