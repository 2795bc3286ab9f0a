#pragma once

// The program's cloud-sync configuration, handed to the sync service: the
// service's folder under the product's per-user data folder and whether the
// photo settings sidecars are written. One for the process.

#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/ZNCloudConnectConfig.h"

#include <QtCore/QString>

class ELCloudConnectConfig : public ZNCloudConnectConfig
{
public:
    // Makes the shared configuration for the product (a later call replaces
    // it); its folder is made when missing. 0, 1026 for an empty product
    // name, 1002 when the folder cannot be made.
    static int create(const QString &productName, bool writeSidecars);
    // Null before create.
    static ELCloudConnectConfig *sharedInstance();
    // Drops the shared configuration.
    static void release();

    QString productName() const { return mProductName; }
    ZNQtPath dataFolder() const { return mDataFolder; }
    bool writeSidecars() const { return mWriteSidecars; }

private:
    ELCloudConnectConfig() = default;

    QString mProductName;
    ZNQtPath mDataFolder;
    bool mWriteSidecars = true;
};
