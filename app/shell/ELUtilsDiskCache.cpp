// Where the browse disk cache goes when the configured folder has gone
// (an unplugged drive, a deleted folder).

#include "app/shell/ELUtils.h"

#include "app/settings/ELSettings.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/ZNQtPathUtils.h"
#include "platform/widgets/VemoMessageBox.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>

namespace {

// The user hears of the missing folder once per run.
bool gDiskCacheWarningDue = true;

void useDefault(const ZNQtPath &defaultFolder, ZNQtPath &out)
{
    out = defaultFolder;
    if (!out.exists()) {
        const int result = ZNQtPathUtils::createFolder(out);
        if (result != 0)
            ZNLogEvent(result, __FILE__, __LINE__);
    }
}

} // namespace

void ELUtils::diskCacheLocation(ELSettings &settings, bool &warningDue, ZNQtPath &out, QWidget *parent)
{
    out = settings.browseDiskCacheLocation();
    if (!out.isEmpty() && out.exists())
        return;
    const ZNQtPath defaultFolder = settings.defaultBrowseCacheLocation();
    if (out == defaultFolder) {
        useDefault(defaultFolder, out);
        return;
    }
    if (!parent) {
        ZNLogUTF8("Disk cache location is unavailable. Using default disk cache location.\n");
        useDefault(defaultFolder, out);
        return;
    }
    if (!settings.memoryCacheShowPathNotExistWarning() || !warningDue)
        return;
    warningDue = false;
    VemoMessageBox box(QStringLiteral("Disk Cache Location"),
                       QCoreApplication::translate("ELUtils", "The disk cache location cannot be found."),
                       QCoreApplication::translate("ELUtils",
                                                   "The location %1 cannot be found.  The default location will be "
                                                   "used for this section or you can reset to the default.")
                           .arg(QDir::toNativeSeparators(out.path())),
                       QMessageBox::Ok | QMessageBox::Reset, parent);
    box.setIcon(QMessageBox::Warning);
    box.exec();
    const QMessageBox::StandardButton answer = box.standardButton(box.clickedButton());
    if (answer != QMessageBox::Ok && answer != QMessageBox::Reset)
        return;
    useDefault(defaultFolder, out);
    if (answer == QMessageBox::Reset)
        settings.setBrowseDiskCacheLocation(out);
}

void ELUtils::diskCacheLocation(ZNQtPath &out, QWidget *parent)
{
    ELSettings *settings = ELSettings::sharedInstance();
    if (!settings) {
        out.clear();
        return;
    }
    diskCacheLocation(*settings, gDiskCacheWarningDue, out, parent);
}

ZNQtPath ELUtils::diskCacheLocation(QWidget *parent)
{
    ZNQtPath out;
    diskCacheLocation(out, parent);
    return out;
}
