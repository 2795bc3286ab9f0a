// Showing a photo's file in the desktop's file manager.

#include "app/shell/ELUtils.h"

#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>

#if defined(HD_HAVE_QTDBUS)
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#endif

namespace {

#if defined(HD_HAVE_QTDBUS)
const char *const kFileManagerService = "org.freedesktop.FileManager1";
// The file manager gets this long to answer before the folder is opened
// instead; it is usually started by the request itself.
constexpr int kFileManagerTimeoutMs = 5000;
#endif

// The desktop's file-manager interface (freedesktop FileManager1), when the
// session bus offers it. Paths travel as file URLs in a message, never
// through a command line.
bool showItemsOnSessionBus(const QList<QUrl> &items)
{
#if defined(HD_HAVE_QTDBUS)
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString service = QString::fromLatin1(kFileManagerService);
    const bool running = bus.interface()->isServiceRegistered(service).value();
    if (!running && !bus.interface()->activatableServiceNames().value().contains(service))
        return false;
    QStringList uris;
    for (const QUrl &item : items)
        uris.append(item.toString(QUrl::FullyEncoded));
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                                       service, QStringLiteral("ShowItems"));
    call << uris << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, kFileManagerTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
#else
    Q_UNUSED(items);
    return false;
#endif
}

bool openWithDesktop(const QUrl &folder)
{
    return QDesktopServices::openUrl(folder);
}

QMutex gLauncherMutex;
ELFileManagerLauncher gLauncher;

ELFileManagerLauncher currentLauncher()
{
    QMutexLocker lock(&gLauncherMutex);
    ELFileManagerLauncher launcher = gLauncher;
    if (!launcher.showItems)
        launcher.showItems = showItemsOnSessionBus;
    if (!launcher.openFolder)
        launcher.openFolder = openWithDesktop;
    return launcher;
}

} // namespace

void ELUtils::setFileManagerLauncher(const ELFileManagerLauncher &launcher)
{
    QMutexLocker lock(&gLauncherMutex);
    gLauncher = launcher;
}

void ELUtils::revealInFileManager(const QStringList &paths)
{
    if (paths.isEmpty() || paths.first().isEmpty())
        return;
    const QFileInfo item(paths.first());
    const ELFileManagerLauncher launcher = currentLauncher();
    if (launcher.showItems({QUrl::fromLocalFile(item.absoluteFilePath())}))
        return;
    launcher.openFolder(QUrl::fromLocalFile(item.absolutePath()));
}
