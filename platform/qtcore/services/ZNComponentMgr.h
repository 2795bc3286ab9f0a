#pragma once

// The optional-component manager: downloads and installs the product's
// large assets (models, profiles, preset packs) at start-up. While it runs
// it may ask the application for an install scope or for what to do after a
// failure; it asks with the two request signals (emitted on its own
// thread; connect them queued) and waits for the promise's value.

#include "platform/qtcore/services/ZNComponentMgrAsset.h"
#include "platform/qtcore/services/ZNComponentMgrConfig.h"
#include "platform/qtcore/services/ZNComponentMgrInstallSummary.h"
#include "platform/qtcore/services/ZNComponentMgrRequests.h"
#include "platform/core/ZNProgressRef.h"

#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <functional>
#include <map>
#include <memory>


class ZNComponentMgr : public QObject {
    Q_OBJECT
public:
    // Picks the asset to install among equal candidates.
    using AssetSelector = std::function<int(const QList<ZNComponentMgrAsset> &candidates, ZNComponentMgrAsset &chosen)>;
    // Picks the assets that an install scope covers.
    using AssetScopeFilter = std::function<int(ZNComponentMgrInstallScope scope, const QList<ZNComponentMgrAsset> &assets,
                                               QList<ZNComponentMgrAsset> &selected)>;

    static std::shared_ptr<ZNComponentMgr> instance();
    ~ZNComponentMgr() override;

    int initialize(const ZNComponentMgrConfig &config);
    bool isInitialized() const;
    ZNComponentMgrConfig config() const;
    QString productName() const;

    void setAssetSelector(int assetType, AssetSelector selector);
    void setAssetScopeFilter(int assetType, AssetScopeFilter filter);
    bool hasAssetSelector(int assetType) const;
    bool hasAssetScopeFilter(int assetType) const;

    // Installs what is missing; may block for the whole installation.
    int startup(ZNProgressRef progress);
    // Makes sure the assets a document's stacks need (names as the stack
    // document reports them) are there before they are used; progress (may
    // be null) is advanced and polled for cancel (1007). This edition ships
    // its assets with the program, so nothing is installed here: the
    // request is logged and answered 0.
    int ensureAssets(const QStringList &assets, ZNProgressRef progress);
    int shutdown();

    // The handler is called, on any thread, when installed or prepared
    // updates need a restart of the program.
    void setRestartRecommendedHandler(std::function<void()> handler);
    bool restartRecommended() const;
    // Marks a restart as recommended and calls the handler.
    void recommendRestart();

    // True when the extras live outside the default folders; the location
    // is then stored in `location` when given.
    bool usingAlternateExtrasLocation(QString *location = nullptr) const;
    void setAlternateExtrasLocation(const QString &location);

Q_SIGNALS:
    void installScopeSelectionRequested(ZNComponentMgrInstallSummary inSummary, ZNComponentMgrInstallScopeRequest inRequest);
    void startupActionRequested(int inError, ZNComponentMgrStartupActionRequest inRequest);
    void startupSucceeded();
    void startupRetrying();
    void installProgressStarted(ZNProgressRef progress, qint64 totalBytes, int assetCount);
    void assetInstalled(ZNProgressRef progress, qint64 bytes);

private:
    ZNComponentMgr();

    mutable QMutex mMutex;
    bool mInitialized = false;
    bool mRestartRecommended = false;
    ZNComponentMgrConfig mConfig;
    QString mAlternateExtrasLocation;
    std::map<int, AssetSelector> mSelectors;
    std::map<int, AssetScopeFilter> mFilters;
    std::function<void()> mRestartHandler;
};
