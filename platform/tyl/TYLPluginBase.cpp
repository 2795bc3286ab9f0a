#include "platform/tyl/TYLPluginBase.h"

#include <QtWidgets/QWidget>

TYLPluginBase::TYLPluginBase(QObject *parent)
    : QObject(parent)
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
    return 0;
}

int TYLPluginBase::deactivate(TYLRunInfo &runInfo, ELPluginDeactivateInfo &info)
{
    Q_UNUSED(runInfo);
    Q_UNUSED(info);
    mActive = false;
    return 0;
}
