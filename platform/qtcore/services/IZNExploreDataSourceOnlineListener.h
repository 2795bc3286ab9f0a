#pragma once

#include <QtCore/QString>

// Hears when a data source of the catalog (a mounted volume) comes online
// or goes offline. Called on whatever thread noticed the change; the
// listener is not owned by the service.
class IZNExploreDataSourceOnlineListener
{
public:
    virtual ~IZNExploreDataSourceOnlineListener() = default;
    virtual void dataSourceOnline(const QString &rootPath) = 0;
    virtual void dataSourceOffline(const QString &rootPath) = 0;
};
