#include "app/modules/ELPlugin.h"

#include "app/modules/ELPluginConfig.h"
#include "app/modules/VemoModuleButton.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/tyl/TYLPluginBase.h"
#include "platform/tyl/TYLPluginInterface.h"
#include "platform/tyl/TYLSettings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLibrary>
#include <QtGui/QKeySequence>

#include <algorithm>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ELPlugin", text);
}

VemoModuleButton *makeButton(const std::string &pluginID, const std::string &personalityID, const QString &text,
                             const QString &keySequence)
{
    auto *button = new VemoModuleButton(pluginID, personalityID);
    button->setText(text);
    if (!keySequence.isEmpty())
        button->setShortcut(QKeySequence(keySequence, QKeySequence::PortableText));
    return button;
}

} // namespace

ELPlugin::ELPlugin()
    : mConfig(new ELPluginConfig)
{
    mConfig->setInfoFlag(mInfo.modal);
}

ELPlugin::~ELPlugin()
{
    // Buttons made here that no toolbar took have no parent to delete them;
    // placed ones belong to their toolbar.
    for (const QPointer<QAbstractButton> &button : std::as_const(mMadeButtons)) {
        if (button && !button->parent())
            delete button.data();
    }
    if (mOwnsInterface) {
        delete mInterface;
    } else if (auto *shared = dynamic_cast<TYLPluginBase *>(mInterface)) {
        // The module outlives this wrapper and the settings store it owns.
        shared->forgetSettings(mSettings.get());
    }
    // A run that was never deactivated (its module chose to stay) still
    // holds the settings store the manager made for it.
    delete mRunInfo.settings;
    mRunInfo.settings = nullptr;
    // A bundle's library stays mapped: objects it made may outlive us.
    mConfig->Release();
    mConfig = nullptr;
}

void ELPlugin::setInterface(TYLPluginInterface *module, bool owned)
{
    mInterface = module;
    mOwnsInterface = owned && module;
    if (module)
        module->describe(mInfo);
}

bool ELPlugin::builtInFlag() const
{
    return mConfig->showsRightBumper();
}

int ELPlugin::initBuiltIn()
{
    mConfig->setShowsRightBumper(true);
    buildModuleButtons();
    return 0;
}

QString ELPlugin::bundlePath() const
{
    return mLibrary ? mLibrary->fileName() : QString();
}

int ELPlugin::load(const QString &path, QString &errorText)
{
    auto library = std::make_unique<QLibrary>(path);
    if (!library->load()) {
        errorText = tr("The module %1 could not be loaded: %2").arg(path, library->errorString());
        return -1;
    }
    auto version = reinterpret_cast<TYLGetAPIVersionFunction>(library->resolve(kTYLGetAPIVersionSymbol));
    auto create = reinterpret_cast<TYLCreateInstanceFunction>(library->resolve(kTYLCreateInstanceSymbol));
    if (!version || !create) {
        errorText = tr("The file %1 is not a module.").arg(path);
        library->unload();
        return -1;
    }
    const int apiVersion = version();
    if (apiVersion != kTYLPluginAPIVersion) {
        errorText = tr("The module %1 was made for interface version %2; this program loads version %3 only.")
                        .arg(path)
                        .arg(apiVersion)
                        .arg(kTYLPluginAPIVersion);
        library->unload();
        return -1;
    }
    TYLPluginInterface *module = create();
    if (!module) {
        errorText = tr("The module %1 could not be created.").arg(path);
        return -1;
    }
    setInterface(module, true);
    if (mInfo.pluginID.empty()) {
        errorText = tr("The module %1 does not name itself.").arg(path);
        return -1;
    }
    mLibrary = std::move(library);
    return initBuiltIn();
}

void ELPlugin::buildModuleButtons()
{
    if (hasPersonalities()) {
        QList<TYLPluginPersonality> sorted = mInfo.personalities;
        std::stable_sort(sorted.begin(), sorted.end(), [](const TYLPluginPersonality &a, const TYLPluginPersonality &b) {
            return a.order < b.order;
        });
        for (const TYLPluginPersonality &personality : std::as_const(sorted)) {
            if (personality.personalityID.empty() || personality.buttonName.isEmpty())
                continue;
            VemoModuleButton *button = makeButton(personality.pluginID, personality.personalityID,
                                                  personality.buttonName, personality.keySequence);
            button->setToolTip(personality.buttonToolTip);
            mButtons.append({button, personality.pluginID, personality.personalityID});
            mMadeButtons.append(button);
        }
    }
    if (!mInfo.buttonName.isEmpty()) {
        VemoModuleButton *button = makeButton(mInfo.pluginID, std::string(), mInfo.buttonName, mInfo.keySequence);
        QString toolTip = tr("Switch to %1").arg(mInfo.displayName);
        if (!mInfo.keySequence.isEmpty()) {
            const QKeySequence keys(mInfo.keySequence, QKeySequence::PortableText);
            toolTip += QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) + QLatin1Char(')');
        }
        button->setToolTip(toolTip);
        mButtons.append({button, mInfo.pluginID, std::string()});
        mMadeButtons.append(button);
    }
}

void ELPlugin::addModuleButton(QAbstractButton *button, const std::string &pluginID, const std::string &personalityID)
{
    mButtons.append({button, pluginID, personalityID});
}

void ELPlugin::setSettings(TYLSettings *settings)
{
    mSettings.reset(settings);
}

bool ELPlugin::isBrowsePlugin() const
{
    return mInfo.pluginID == ZNNDService::kZNTYLPluginIDBrowse;
}

bool ELPlugin::isBrowseLightPlugin() const
{
    return mInfo.pluginID == ZNNDService::kZNTYLPluginIDBrowseLight;
}

bool ELPlugin::isBrowseOrBrowseLightPlugin() const
{
    return isBrowsePlugin() || isBrowseLightPlugin();
}

bool ELPlugin::isHomePlugin() const
{
    return mInfo.pluginID == ZNNDService::kZNTYLPluginIDHome;
}

bool ELPlugin::isExactoLayersPlugin() const
{
    return mInfo.pluginID == ZNNDService::kZNTYLPluginIDExactoLayers;
}

bool ELPlugin::isHdrPlugin() const
{
    return mInfo.pluginID == ZNNDService::kZNTYLPluginIDHDR;
}

bool ELPlugin::isProcessPlugin() const
{
    return mInfo.pluginID == ZNNDService::kZNTYLPluginIDProcess;
}

bool ELPlugin::isResizePlugin() const
{
    return mInfo.pluginID == ZNNDService::kZNTYLPluginIDResize;
}

int ELPlugin::compareDisplayNames(const ELPlugin *a, const ELPlugin *b)
{
    return QString::compare(a->mInfo.displayName, b->mInfo.displayName, Qt::CaseSensitive);
}
