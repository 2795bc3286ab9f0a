#include "app/shell/ELFactoryContent.h"

#include "app/shell/ELHostConfig.h"
#include "platform/core/ZNLog.h"
#include "platform/os/ZNOSRegistry.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/ZNQtPathUtils.h"

namespace {

const QString kValueName = QStringLiteral("FactoryContent");

// Passes every "FactoryContent" value of the key on; true when one was found.
bool applyFactoryContent(const QString &key, bool logIt)
{
    bool found = false;
    for (const QString &name : ZNOSRegistry::valueNames(key)) {
        if (name != kValueName)
            continue;
        const QString value = ZNOSRegistry::readString(key, name);
        if (logIt)
            ZNLogUTF8("Factory Content path is %s", value.toUtf8().constData());
        ZNQtPathUtils::setFactoryContentLocation(ZNQtPath(value, false));
        found = true;
    }
    return found;
}

} // namespace

void loadFactoryContentLocation()
{
    ELHostConfig *config = ELHostConfig::sharedInstance();
    const QString exeKey = config->title() + QStringLiteral(".exe");
    const QString userProduct = config->isPremiumEdition() ? config->execName() : exeKey;
    applyFactoryContent(QStringLiteral("HKEY_CURRENT_USER\\Software\\Corvel\\") + userProduct, false);
    // Read second so that a machine-wide value replaces a per-user one.
    applyFactoryContent(QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Corvel\\") + exeKey, true);
}
