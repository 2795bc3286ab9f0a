#include "platform/tyl/ELPluginDeactivateInfo.h"

#include "platform/tyl/TYLPreset.h"

ELPluginDeactivateInfo::ELPluginDeactivateInfo(const ELPluginDeactivateInfo &other)
    : mAction(other.mAction)
    , mExitMode(other.mExitMode)
    , mPluginID(other.mPluginID)
    , mPersonalityID(other.mPersonalityID)
{
    ZNReplaceReference(mDocCtrlr, other.mDocCtrlr);
    ZNReplaceReference(mPreset, other.mPreset);
}

ELPluginDeactivateInfo &ELPluginDeactivateInfo::operator=(const ELPluginDeactivateInfo &other)
{
    // Each reference is taken before the one held is given up, so assigning
    // an info to itself, or one that shares our objects, keeps them alive.
    ZNReplaceReference(mDocCtrlr, other.mDocCtrlr);
    ZNReplaceReference(mPreset, other.mPreset);
    mAction = other.mAction;
    mExitMode = other.mExitMode;
    mPluginID = other.mPluginID;
    mPersonalityID = other.mPersonalityID;
    return *this;
}

ELPluginDeactivateInfo::~ELPluginDeactivateInfo()
{
    if (mDocCtrlr)
        mDocCtrlr->Release();
    if (mPreset)
        mPreset->Release();
}

void ELPluginDeactivateInfo::setDocCtrlr(CBaseCore *docCtrlr)
{
    ZNReplaceReference(mDocCtrlr, docCtrlr);
}

TYLPreset *ELPluginDeactivateInfo::preset()
{
    if (!mPreset)
        mPreset = new TYLPreset;
    return mPreset;
}
