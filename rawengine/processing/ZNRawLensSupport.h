#pragma once

// The lens database: per lens maker, the lens profiles read from the
// "lensdb" folder, one XML file per maker (our own format):
//
//   <lensdb maker="Canon">
//     <lens name="EF 50mm f/1.8 STM" crop="1.0">
//       <distortion focal="50" model="ptlens" a="0" b="-0.0052" c="0"/>
//       <vignetting focal="50" aperture="1.8" k1="-0.38" k2="0.14" k3="-0.03"/>
//     </lens>
//     <lens name="PowerShot S40 built-in" crop="4.9">
//       <camera maker="Canon" model="PowerShot S40"/>   (a fixed lens)
//       ...
//     </lens>
//   </lensdb>
//
// "crop" is the crop factor of the camera the lens was calibrated on (1 when
// absent). Every attribute of a <distortion> or <vignetting> element is kept
// as text ("focal", "aperture", "model", "a", "b", "c", "k1", "k2", "k3").
// A lens with <camera> children is the built-in lens of those cameras.
//
// Entries are handed out as shared pointers into an immutable snapshot of
// the database. loadDatabase builds a new snapshot and installs it; entries
// of the old one stay valid until their last holder lets go, so a reload may
// run while decodes use lens entries.

#include "platform/core/ZNMutex.h"
#include "rawengine/processing/ZNRawBase.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

struct RAWKIT_EXPORT ZNRawLensEntry {
    using Record = QMap<QString, QString>;

    QString maker;          // the lens maker, as its file names it
    QString name;           // shown as the lens model
    float cropFactor = 1.0f;
    // Cameras whose built-in lens this is (maker, model); empty for an
    // interchangeable lens.
    QList<QPair<QString, QString>> cameras;
    QList<Record> distortion;
    QList<Record> vignetting;

    bool isFixedLens() const { return !cameras.isEmpty(); }
};

using ZNRawLensEntryRef = std::shared_ptr<const ZNRawLensEntry>;

class RAWKIT_EXPORT ZNRawLensSupport : public ZNRawBase
{
public:
    ZNRawLensSupport();
    ~ZNRawLensSupport() override;

    // Reads every "*.xml" file of the folder (in file-name order) and
    // replaces the database with what they hold. A file that is not a lens
    // file is skipped (debug line). False, and the database unchanged, when
    // the folder cannot be read.
    bool loadDatabase(const QString &folderPath);

    // The built-in lens of a fixed-lens camera: the first lens with a
    // <camera> whose maker and model equal these (case and surrounding
    // blanks ignored); null when there is none.
    ZNRawLensEntryRef lensDataFixedLens(const QString &cameraMaker, const QString &cameraModel) const;

    // The best interchangeable lens for a lens maker and model on a camera
    // of the given crop factor. Matching rule:
    //  - names compare without case, with runs of blanks as one blank and
    //    surrounding blanks ignored;
    //  - a lens matches when its name equals the model, or equals the model
    //    behind the maker ("Canon" + "EF 50mm" for "Canon EF 50mm"), or the
    //    model equals the name behind the maker;
    //  - only the maker's lenses are searched when the maker is in the
    //    database, every maker's otherwise (an empty maker included);
    //  - of several matches the one calibrated at the crop factor nearest to
    //    cropFactor wins (cropFactor <= 0: the first); ties go to the first
    //    in database order.
    // Null when nothing matches. Fixed lenses are never returned here.
    ZNRawLensEntryRef lensDataInterchangeableLens(const QString &lensMaker, const QString &lensModel,
                                                  float cropFactor) const;

    // The makers in database order (files by name, each maker once).
    QStringList makersList() const;
    // The lens names of a maker (looked up lower-cased); empty when unknown.
    QStringList modelsList(const QString &maker) const;
    int lensCount() const;

private:
    struct Database;
    std::shared_ptr<const Database> snapshot() const;
    static ZNRawLensEntryRef entryOf(const std::shared_ptr<const Database> &db, int index);

    ZNMutexRef mMutex;
    std::shared_ptr<const Database> mDatabase;
};

// The key of the cache of best lens matches: make "_" model, and "_" with
// the focal length to one decimal when it is not 0.
RAWKIT_EXPORT QString lensMatchCacheKey(const QString &make, const QString &model, float focalLength);
