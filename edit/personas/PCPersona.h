#pragma once

// One persona of the editor: a tab with its own sub-view of panes and the
// product it stands for. It describes itself to the module manager as one
// personality of the edit module. The sub-views come with each persona's
// own work; the noise-reduction persona is the one this edition offers.

#include "platform/core/CBaseCore.h"
#include "platform/corefoundation/CFBase.h"

#include <QtCore/QString>

#include <string>

class TYLHost;
class TYLPluginPersonality;
class TYLRunInfo;

class PCPersona : public CBaseCore
{
public:
    // A persona for a persona id the editor knows; null otherwise.
    static PCPersona *create(const std::string &personaID);

    const std::string &personaID() const { return mID; }
    QString productName() const;
    CFStringRef productID() const { return mProduct; }
    bool isEffects() const;
    bool isDevelop() const;
    bool isHushline() const;

    void setHost(TYLHost *host) { mHost = host; }
    TYLHost *host() const { return mHost; }
    // The last step of an activation; 0 or the failure.
    virtual int finalConfiguration(TYLRunInfo *runInfo);
    virtual void activate() { mActive = true; }
    virtual void deactivate() { mActive = false; }
    bool isActive() const { return mActive; }
    void fillPersonality(TYLPluginPersonality &personality) const;

protected:
    PCPersona(const std::string &id, CFStringRef product, int index);

private:
    std::string mID;
    CFStringRef mProduct;
    int mIndex;
    TYLHost *mHost = nullptr;
    bool mActive = false;
};
