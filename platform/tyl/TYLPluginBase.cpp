#include "platform/tyl/TYLPluginBase.h"

#include "platform/tyl/TYLPluginInfo.h"

#include <QtWidgets/QWidget>

TYLPluginBase::TYLPluginBase(Vemo::GroupButtons leftGroupButtons, QObject *parent)
    : QObject(parent)
    , mLeftGroupButtons(leftGroupButtons)
{
}

TYLPluginBase::~TYLPluginBase() = default;

QWidget *TYLPluginBase::view() const
{
    return mView;
}

void TYLPluginBase::setView(QWidget *view)
{
    mView = view;
}

void TYLPluginBase::describeNonEditingModule(TYLPluginInfo &info, const char *pluginID, const QString &displayName,
                                             int environment)
{
    info.setPluginID(pluginID);
    info.displayName = displayName;
    info.pluginEnvironmentType = environment;
    info.modal = false;
}

void TYLPluginBase::describePhotoCommands(TYLPluginInfo &info)
{
    info.showsResetAll = true;
    info.showsSyncAll = true;
    info.needsShutdown = true;
}

void TYLPluginBase::forgetSettings(const TYLSettings *settings)
{
    if (mSettings == settings)
        mSettings = nullptr;
}

int TYLPluginBase::startup(TYLHost *host, TYLSettings *settings)
{
    mHost = host;
    mSettings = settings;
    return 0;
}

int TYLPluginBase::activate(TYLRunInfo &runInfo)
{
    Q_UNUSED(runInfo);
    mActive = true;
    ++mActivations;
    return 0;
}

int TYLPluginBase::deactivate(TYLRunInfo &runInfo, ELPluginDeactivateInfo &info)
{
    Q_UNUSED(runInfo);
    Q_UNUSED(info);
    mActive = false;
    return 0;
}
