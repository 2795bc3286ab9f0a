#pragma once

// The soft-proofing state of a set of image views: whether proofing is on,
// the display's colour profile and, kept in the settings store so that every
// owner sees the same, the output profile, the rendering intent and the
// gamut-check and paper-and-ink choices. The main window owns one for its
// views, the print controller one for its preview.
//
// Every setter that changes what the proofing transform depends on drops
// the transform built for the old values; the transform itself, its profile
// list and the simulated paper colour are built by the colour-management
// layer, which this object does not reach yet.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QColor>

class ELSettings;

class ELSoftProof : public QObject
{
    Q_OBJECT
public:
    // settings: the store holding the proofing choices; null means the
    // shared store.
    explicit ELSoftProof(QObject *parent = nullptr, ELSettings *settings = nullptr);

    bool isEnabled() const { return mEnabled; }
    // Keeps the built transform.
    void setEnabled(bool enabled);

    // The output profile's name as stored ("SoftProofProfileName").
    QString storedProfileName() const;
    void setProfileName(const QString &name);
    int renderIntent() const;
    void setRenderIntent(int intent);
    bool gamutCheck() const;
    // Switching the gamut check on switches paper-and-ink simulation on.
    void setGamutCheck(bool check);
    bool simulatePaperAndInk() const;
    // Switching the simulation off switches the gamut check off.
    void setSimulatePaperAndInk(bool simulate);

    QString displayProfileName() const { return mDisplayProfileName; }
    // The same name again changes nothing; a new one drops the transform.
    void setDisplayProfileName(const QString &name);
    // Stores the name without dropping anything (right after construction).
    void assignDisplayProfileName(const QString &name);

    // The simulated paper; opaque white until the transform computes it.
    QColor paperColor() const { return mPaperColor; }

    // How many times the built transform was dropped; lets the views know
    // that their proof is stale.
    int proofGeneration() const { return mProofGeneration; }

private:
    ELSettings *settings() const;
    void dropProofData();

    bool mEnabled = false;
    QColor mPaperColor = QColor(255, 255, 255);
    QString mDisplayProfileName;
    ELSettings *mSettings;
    int mProofGeneration = 0;
};
