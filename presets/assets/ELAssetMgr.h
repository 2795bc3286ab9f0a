#pragma once

// The asset manager: the user's and the product's extras (presets, brushes,
// textures, profiles) and the queue that tells listeners about changes to
// them. What the rest of the program asks of it now: where the extras live
// and registering listeners.

#include "platform/qtcore/ZNQtPath.h"

#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QPair>
#include <QtCore/QString>

class CBaseCore;

class ELAssetMgr
{
public:
    // Made on first use.
    static ELAssetMgr *sharedInstance();

    // The product whose shared extras folder extrasFolder(true) names.
    void setProductName(const QString &productName);
    QString productName() const;

    // shared false: the per-user extras root, the component manager's
    // alternate extras location when one is set, else "Extras" in the
    // maker's per-user data folder. shared true: "Extras" in the product's
    // system data folder; empty without a product.
    ZNQtPath extrasFolder(bool shared) const;

    // Queues a listener of asset changes with its delay in milliseconds;
    // the queue keeps a reference until the manager ends.
    void registerListener(CBaseCore *listener, int delayMs);
    QList<QPair<CBaseCore *, int>> listeners() const;

private:
    ELAssetMgr() = default;
    ~ELAssetMgr() = default;

    mutable QMutex mMutex;
    QString mProductName;
    QList<QPair<CBaseCore *, int>> mListeners;
};
