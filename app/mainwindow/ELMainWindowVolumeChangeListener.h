#pragma once

#include "platform/qtcore/services/IZNExploreDataSourceOnlineListener.h"

#include <QtCore/QObject>

// Hears from the catalog service when a volume comes or goes, on whatever
// thread noticed it, and turns that into the application's
// device-configuration signal on the main thread.
class ELMainWindowVolumeChangeListener : public QObject, public IZNExploreDataSourceOnlineListener
{
    Q_OBJECT
public:
    // Registers with the catalog service, when there is one, and asks it
    // to look for sources.
    ELMainWindowVolumeChangeListener();
    ~ELMainWindowVolumeChangeListener() override;

    void dataSourceOnline(const QString &rootPath) override;
    void dataSourceOffline(const QString &rootPath) override;

signals:
    void backToMainThreadSignal();

private slots:
    void onBackToMainThreadSlot();
};
