#include "app/shell/ELSoftProof.h"

#include "app/settings/ELSettings.h"

ELSoftProof::ELSoftProof(QObject *parent, ELSettings *settings)
    : QObject(parent)
    , mSettings(settings)
{
}

ELSettings *ELSoftProof::settings() const
{
    return mSettings ? mSettings : ELSettings::sharedInstance();
}

void ELSoftProof::dropProofData()
{
    ++mProofGeneration;
}

void ELSoftProof::setEnabled(bool enabled)
{
    mEnabled = enabled;
}

QString ELSoftProof::storedProfileName() const
{
    const ELSettings *store = settings();
    return store ? store->softProofProfileName() : QString();
}

void ELSoftProof::setProfileName(const QString &name)
{
    if (ELSettings *store = settings())
        store->setSoftProofProfileName(name);
    dropProofData();
}

int ELSoftProof::renderIntent() const
{
    const ELSettings *store = settings();
    return store ? store->softProofRenderIntent() : 0;
}

void ELSoftProof::setRenderIntent(int intent)
{
    if (ELSettings *store = settings())
        store->setSoftProofRenderIntent(intent);
    dropProofData();
}

bool ELSoftProof::gamutCheck() const
{
    const ELSettings *store = settings();
    return store && store->softProofGamutCheck();
}

void ELSoftProof::setGamutCheck(bool check)
{
    if (ELSettings *store = settings()) {
        store->setSoftProofGamutCheck(check);
        // Out-of-gamut marks are only meaningful against the printed paper.
        if (check)
            store->setSoftProofSimulatePaperAndInk(true);
    }
    dropProofData();
}

bool ELSoftProof::simulatePaperAndInk() const
{
    const ELSettings *store = settings();
    return store && store->softProofSimulatePaperAndInk();
}

void ELSoftProof::setSimulatePaperAndInk(bool simulate)
{
    if (ELSettings *store = settings()) {
        if (!simulate)
            store->setSoftProofGamutCheck(false);
        store->setSoftProofSimulatePaperAndInk(simulate);
    }
    dropProofData();
}

void ELSoftProof::setDisplayProfileName(const QString &name)
{
    if (name == mDisplayProfileName)
        return;
    mDisplayProfileName = name;
    dropProofData();
}

void ELSoftProof::assignDisplayProfileName(const QString &name)
{
    mDisplayProfileName = name;
}
