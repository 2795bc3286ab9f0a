#include "browse/plugin/BRPlugin.h"

#include "browse/controller/IBRController.h"
#include "browse/plugin/BRCameraRequest.h"
#include "platform/core/ZNProduct.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/IZNHostConfig.h"
#include "platform/qtcore/ZNConfig.h"
#include "platform/qtcore/ZNQtSysInfo.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/tyl/TYLPluginInfo.h"

#include <QtCore/QJsonObject>
#include <QtGui/QUndoStack>

namespace {
const QString kBrowseGroup = QStringLiteral("browse");
const QString kShowDebugMenu = QStringLiteral("show_debug_menu");
const QString kGeneralLogging = QStringLiteral("general_logging");
} // namespace

BRPlugin *BRPlugin::sharedInstance()
{
    static BRPlugin *instance = new BRPlugin;
    return instance;
}

BRPlugin::BRPlugin()
    : mUndoStack(new QUndoStack(this))
{
    setObjectName(QStringLiteral("BRPlugin"));
    mUndoStack->setUndoLimit(1);
    ZNConfig *config = ZNConfig::sharedInstance();
    config->registerCallback(kBrowseGroup, [this](ZNConfig *changed) { applyConfig(changed); });
    // A debug build always offers the developer menu, and says so in the
    // options, so that the options dialog shows it switched on.
    if (config->valueBool(kBrowseGroup, kShowDebugMenu, false) || ZNQtSysInfo::isDebugBuild()) {
        mDebugMenuEnabled = true;
        config->setValueBool(kBrowseGroup, kShowDebugMenu, true);
    }
}

BRPlugin::~BRPlugin() = default;

int BRPlugin::describe(TYLPluginInfo &info)
{
    describeNonEditingModule(info, ZNNDService::kZNTYLPluginIDBrowse, ZNCFStringToQString(kZNProductBrowse),
                             kTYLPluginEnvironmentLayers);
    info.buttonName = tr("Browse");
    info.keySequence = QStringLiteral("Ctrl+Alt+B");
    info.doneText = tr("Done");
    info.doneToolTip = tr("Save the photo");
    info.cancelText = tr("Close");
    info.cancelToolTip = tr("Close the photo");
    if (mHostConfig && !mHostConfig->productIsResize() && !mHostConfig->productIsKeyword())
        describePhotoCommands(info);
    return 0;
}

int BRPlugin::deactivate(TYLRunInfo &runInfo, ELPluginDeactivateInfo &info)
{
    const int result = TYLPluginBase::deactivate(runInfo, info);
    clearUndoStack();
    return result;
}

void BRPlugin::applyConfig(ZNConfig *config)
{
    // The settings belong to the controller's parts; they are read once it
    // exists.
    if (!mController || !config)
        return;
    mDebugMenuEnabled = config->valueBool(kBrowseGroup, kShowDebugMenu, mDebugMenuEnabled);
    mGeneralLogging = config->valueBool(kBrowseGroup, kGeneralLogging, false);
}

void BRPlugin::pushUndoCommand(QUndoCommand *command)
{
    if (command)
        mUndoStack->push(command);
}

void BRPlugin::clearUndoStack()
{
    mUndoStack->clear();
}

QString BRPlugin::titleText() const
{
    return QString();
}

int BRPlugin::storePreviewForGuid(const QString &guid, const QImage *image, const QString &colorProfile,
                                  QString &outText)
{
    // The write-back of previews works through the browse controller.
    Q_UNUSED(guid);
    Q_UNUSED(image);
    Q_UNUSED(colorProfile);
    outText.clear();
    return 0;
}

int BRPlugin::handleCameraRequest(ZNHttpMessageRef request, ZNHttpMessageRef reply)
{
    if (!mController)
        return 0;
    QJsonObject body;
    QJsonObject response;
    if (BRCameraRequestReadBody(request, body, response) == BRCameraRequestBody::kObject)
        mController->tetheredShootingRequest(body, response);
    return BRCameraRequestWriteReply(reply, response);
}
