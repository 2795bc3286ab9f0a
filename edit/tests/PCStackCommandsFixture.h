#pragma once

// Shared pieces of the stack-configuration and stack-command tests: a
// stack controller that records what the commands ask of it (and can be
// told to fail), a listener that counts "stack changed" calls, and small
// accessors of the denoise and details settings.

#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackBundleChildDetails.h"
#include "platform/qtcore/services/ZNCoreStackBundleDenoiseAI.h"
#include "platform/qtcore/services/ZNCoreStackConfig.h"
#include "platform/qtcore/services/stack/ZNCoreStackItem.h"
#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"
#include "platform/qtcore/services/stack/ZNCoreStackListener.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"

#include <QtCore/QString>

#include <vector>

class RecordingStackCtrlr : public PCStackCtrlr
{
public:
    struct Reload {
        ZNCoreStackBundle *bundle;
        ZNCFRef<CFDictionaryRef> info;
    };
    struct Configure {
        int ops;
        bool chroma;   // the first operation rebuilds the chroma
        double scale;
        bool worker;   // the configuration runs on a thread of its own
    };

    int reloadBundle(ZNCoreStackBundle *bundle, CFDictionaryRef info, const QString &context = QString()) override
    {
        reloads.push_back({bundle, ZNCFRef<CFDictionaryRef>::retain(info)});
        if (bundle && bundle == failReloadOf)
            return failReloadWith;
        return PCStackCtrlr::reloadBundle(bundle, info, context);
    }

    int configureForEditing(ZNCoreStackConfig *config, double scale) override
    {
        configures.push_back({config->numOps(),
                              dynamic_cast<PCStackConfigOpRebuildChroma *>(config->opAt(0)) != nullptr, scale,
                              config->appliesOnWorkerThread()});
        if (failConfigure) {
            config->clearOps();
            return failConfigure;
        }
        return PCStackCtrlr::configureForEditing(config, scale);
    }

    void clearRecords()
    {
        reloads.clear();
        configures.clear();
    }

    std::vector<Reload> reloads;
    std::vector<Configure> configures;
    int failConfigure = 0;
    ZNCoreStackBundle *failReloadOf = nullptr;
    int failReloadWith = 1005;
};

class StackChangeCounter : public ZNCoreStackListener
{
public:
    explicit StackChangeCounter(ZNCoreStackCtrlr *ctrlr) : mCtrlr(ctrlr) { mCtrlr->addListener(this); }
    ~StackChangeCounter() override { mCtrlr->removeListener(this); }
    void stackDidChange(ZNCoreStackCtrlr *, bool live) override
    {
        if (!live)
            ++changes;
    }
    int changes = 0;

private:
    ZNCoreStackCtrlr *mCtrlr;
};

inline CFStringRef stackKey(const char *text)
{
    return ZNCoreStack::key(text);
}

inline float lumaOf(ZNCoreStackBundleDenoiseAI *denoise)
{
    return denoise->denoiseItem()->paramFloat(stackKey(ZNCoreStackBundleDenoiseAI::kLumaAmount));
}

inline void setLuma(ZNCoreStackBundleDenoiseAI *denoise, float value)
{
    denoise->denoiseItem()->setParamFloat(stackKey(ZNCoreStackBundleDenoiseAI::kLumaAmount), value);
}

inline void setModels(ZNCoreStackBundleDenoiseAI *denoise, int denoiseID, int deblurID)
{
    denoise->denoiseItem()->setParamInt(stackKey(ZNCoreStackBundleDenoiseAI::kDenoiseModelID), denoiseID);
    denoise->denoiseItem()->setParamInt(stackKey(ZNCoreStackBundleDenoiseAI::kDeblurModelID), deblurID);
}

inline ZNCoreStackItem *detailsItem(ZNCoreStackBundle *details)
{
    return details->stackItemWithClassID(QString::fromLatin1(PCModel::kItemDetails));
}

inline int detailsMethodOf(ZNCoreStackBundle *details)
{
    return detailsItem(details)->paramInt(stackKey(ZNCoreStackBundleChildDetails::kDetailsMethod));
}

inline void setDetailsMethod(ZNCoreStackBundle *details, int method)
{
    detailsItem(details)->setParamInt(stackKey(ZNCoreStackBundleChildDetails::kDetailsMethod), method);
}

// Whether the two dictionaries hold the same settings.
inline bool sameInfo(CFDictionaryRef a, CFDictionaryRef b)
{
    return a && b && CFEqual(a, b);
}
