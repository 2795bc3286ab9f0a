#pragma once

// The HDR manager of the start module: it keeps the start module's browse
// model for the request's previews and, instead of going back to a
// browser, tells the start module about a created photo.

#include "batch/hdrmerge/BRHDRMgr.h"

class BRModelAdaptor;

class BLHDRMgr : public BRHDRMgr
{
    Q_OBJECT
public:
    // The model is not owned; it outlives the manager.
    explicit BLHDRMgr(BRModelAdaptor *model, QObject *parent = nullptr);
    ~BLHDRMgr() override;

    BRModelAdaptor *model() const { return mModel; }

    // Emits successSelectKey when the key's photo is a file. 0, or the
    // location's error (logged unless it is a cancel).
    int revealResult(const ZNExploreKey &key) override;

signals:
    void successSelectKey(const ZNExploreKey &inKey);

private:
    BRModelAdaptor *mModel;
};
