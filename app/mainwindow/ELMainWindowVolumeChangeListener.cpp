#include "app/mainwindow/ELMainWindowVolumeChangeListener.h"

#include "app/shell/ELApplication.h"
#include "platform/qtcore/services/ZNExploreService.h"

#include <QtCore/QCoreApplication>

ELMainWindowVolumeChangeListener::ELMainWindowVolumeChangeListener()
{
    if (ZNExploreService *catalog = ZNExploreService::sharedInstanceAddRef()) {
        catalog->addDataSourceStateListener(this);
        catalog->Release();
    }
    connect(this, &ELMainWindowVolumeChangeListener::backToMainThreadSignal, this,
            &ELMainWindowVolumeChangeListener::onBackToMainThreadSlot, Qt::QueuedConnection);
    if (ZNExploreService *catalog = ZNExploreService::sharedInstanceAddRef()) {
        catalog->lookForNewSources();
        catalog->Release();
    }
}

ELMainWindowVolumeChangeListener::~ELMainWindowVolumeChangeListener()
{
    disconnect(this, &ELMainWindowVolumeChangeListener::backToMainThreadSignal, this,
               &ELMainWindowVolumeChangeListener::onBackToMainThreadSlot);
    if (ZNExploreService *catalog = ZNExploreService::sharedInstanceAddRef()) {
        catalog->removeDataSourceStateListener(this);
        catalog->Release();
    }
}

void ELMainWindowVolumeChangeListener::dataSourceOnline(const QString &)
{
    emit backToMainThreadSignal();
}

void ELMainWindowVolumeChangeListener::dataSourceOffline(const QString &)
{
    emit backToMainThreadSignal();
}

void ELMainWindowVolumeChangeListener::onBackToMainThreadSlot()
{
    if (auto *app = qobject_cast<ELApplication *>(QCoreApplication::instance()))
        emit app->deviceConfigChanged();
}
