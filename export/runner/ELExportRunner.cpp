#include "export/runner/ELExportRunner.h"

#include "export/outside/BRMetaDataPresets.h"
#include "export/params/ELExportParams2.h"
#include "export/params/ELExportPhoto.h"
#include "export/runner/ELExportRunnerPrivate.h"
#include "platform/qtcore/services/types/ZNExploreMetadataLocker.h"
#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"

#include <QtCore/QMutex>

using namespace ELExportRunnerPrivate;

const char *const ELExportRunner::kLogSource = "Source/Common/Plugin/ELExportRunner";

namespace {

QMutex gHooksLock;
ELExportRunner::Hooks gHooks;

// The values that each switched-off category of the metadata filter
// empties, in the order of the categories.
struct FilterCategory {
    bool ELExportMetadataFilter::*keep;
    void (*clear)(ZNExploreMetadataProperties &);
};

const FilterCategory kFilterCategories[] = {
    {&ELExportMetadataFilter::keywords,
     [](ZNExploreMetadataProperties &p) {
         p.setKeywords({}, false);
         p.setHierarchicalKeywords({}, false);
     }},
    {&ELExportMetadataFilter::descriptions,
     [](ZNExploreMetadataProperties &p) {
         p.setDescription(QString());
         p.setDescriptionWriter(QString());
     }},
    {&ELExportMetadataFilter::ratingsLabels,
     [](ZNExploreMetadataProperties &p) {
         p.clearRating();
         p.setUserFlag(0);
         p.setLabelToNull();
     }},
    {&ELExportMetadataFilter::EXIF_UserComments, [](ZNExploreMetadataProperties &p) { p.clearUserComments(); }},
    {&ELExportMetadataFilter::EXIF_GPS, [](ZNExploreMetadataProperties &p) { p.clearGPS(); }},
    {&ELExportMetadataFilter::cameraInfo,
     [](ZNExploreMetadataProperties &p) {
         p.setCameraSN(QString());
         p.setModel(QString());
         p.setMake(QString());
         p.setLens(QString());
         p.setLensMake(QString());
         p.setLensModel(QString());
         p.clearShutterSpeed();
         p.clearExposureProgram();
         p.clearISO();
         p.clearExposureBias();
         p.clearFocalLength();
         p.clearAperture();
         p.clearFlash();
         p.clearMeteringMode();
         p.clearWhiteBalance();
         p.clearFocusDistance();
     }},
    {&ELExportMetadataFilter::IPTC_Contact,
     [](ZNExploreMetadataProperties &p) {
         p.setArtists({});
         p.setJobTitle(QString());
         p.setContactAddress(QString());
         p.setContactCity(QString());
         p.setContactState(QString());
         p.setContactPostalCode(QString());
         p.setContactCountry(QString());
         p.setContactPhone(QString());
         p.setContactEmail(QString());
         p.setContactWebsite(QString());
     }},
    {&ELExportMetadataFilter::IPTC_Content,
     [](ZNExploreMetadataProperties &p) {
         p.setHeadline(QString());
         p.setSubjectCode({});
         p.setDescriptionWriter(QString());
     }},
    {&ELExportMetadataFilter::IPTC_Image,
     [](ZNExploreMetadataProperties &p) {
         p.setIntellectualGenre(QString());
         p.setSceneCode({});
         p.setSublocation(QString());
         p.setLocationCity(QString());
         p.setLocationState(QString());
         p.setLocationCountry(QString());
         p.setLocationISOCountryCode(QString());
     }},
    {&ELExportMetadataFilter::IPTC_Status,
     [](ZNExploreMetadataProperties &p) {
         p.setTitle(QString());
         p.setJobIdentifier(QString());
         p.setInstructions(QString());
         p.setCreditLine(QString());
         p.setSource(QString());
     }},
    {&ELExportMetadataFilter::IPTC_Copyright,
     [](ZNExploreMetadataProperties &p) {
         p.setCopyright(QString());
         p.setCopyrightURL(QString());
         p.setUsageTerms(QString());
         p.setLicensorURL(QString());
         p.setWebstatementOfRights(QString());
     }},
};

} // namespace

void ELExportRunner::setHooks(const Hooks &hooks)
{
    QMutexLocker lock(&gHooksLock);
    gHooks = hooks;
}

ELExportRunner::Hooks ELExportRunner::hooks()
{
    QMutexLocker lock(&gHooksLock);
    return gHooks;
}

void ELExportRunner::beginPhoto(const SessionPtr &session, const PhotoPtr &photo, ResultPtr &result)
{
    result = std::make_shared<ELExportResult>();
    result->name = photo ? photo->fileName().toUtf8() : QByteArray();
    result->startStepTimer("Metadata");
    if (photo && photo->isCurrent)
        result->currentPhoto = true;
    result->sequence->sequence.exchange(session->fileSequence->sequence.load());
    result->sequence->total = session->fileSequence->total;

    if (result->name.isEmpty()) {
        result->error = EL_RUNNER_LOG(kErrMissingFile);
        reportError(session, photo, result);
    } else {
        if (verbose(*session))
            ZNLogUTF8("Export: Starting export of %s.\n", result->name.constData());
        // Both steps write their failures to the event log where they arise.
        int code = applyMetadataChoices(session, photo, result);
        if (code == 0)
            code = computeOutputPath(session, photo, result);
        if (code != 0) {
            result->error = code;
            reportError(session, photo, result);
        }
    }
    result->stopStepTimer("Metadata");
}

int ELExportRunner::applyMetadataChoices(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result)
{
    if (!photo->metadata()) {
        auto *made = new ZNExploreMetadataProperties;
        photo->setMetadata(made);
        made->Release();
    }
    // The choices are applied to a copy kept in the result: the photo's own
    // properties are shared by every preset of the run, and one preset's
    // filter must not strip what the next preset writes.
    ZNExploreMetadataProperties *values = nullptr;
    {
        ZNExploreMetadataLocker lock(photo->metadata());
        values = photo->metadata()->createCopy();
    }
    result->setMetadata(values);
    values->Release();

    const std::shared_ptr<ELExportMetadata> choices =
        session->params->hasMetadataParams() ? session->params->metadataParams() : nullptr;
    if (!choices || !choices->enabled)
        return 0;

    if (!choices->presetGuid.isEmpty()) {
        ZNExploreMetadataProperties *tmpl = nullptr;
        {
            BRMetaDataPresets presets;
            if (const int code = presets.loadPreset(choices->presetGuid, tmpl))
                return code;
        }
        if (!tmpl) {
            ZNLogUTF8("Export: Could not find the metadata template: %s.\n", choices->presetGuid.constData());
            return EL_RUNNER_LOG(kErrNoPreset);
        }
        result->metadata()->mergeLocked(*tmpl, false, false);
        tmpl->Release();
    }

    ZNExploreMetadataLocker lock(result->metadata());
    for (const FilterCategory &category : kFilterCategories) {
        if (!(choices->filter.*category.keep))
            category.clear(*result->metadata());
    }
    return 0;
}

void ELExportRunner::savePhoto(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result)
{
    if (!result->skipped) {
        const Hooks writer = hooks();
        const bool original = session->params->fileType == ELExportParams2::kFileTypeOriginal;
        StageHook write = original ? writer.exportOriginal : writer.save;
        if (!write)
            write = original ? StageHook(&ELExportRunner::exportOriginal) : StageHook(&ELExportRunner::save);
        result->startStepTimer("Save");
        const int code = write(session, photo, result);
        result->stopStepTimer("Save");

        switch (code) {
        case 0: {
            if (result->writtenPaths.size() == 1) {
                session->writeLogLine(userText("%1 is %2 MB.\n")
                                          .arg(result->writtenPaths.first().platformSpecificPath())
                                          .arg(double(result->fileSize) / 1000000.0, 0, 'f', 2));
            }
            const int finish = writer.runFinishActions ? writer.runFinishActions(session, photo, result)
                                                       : runFinishActions(session, photo, result);
            if (finish != 0) {
                result->error = EL_RUNNER_LOG(finish);
                reportError(session, photo, result);
            }
            break;
        }
        case 2:
        case 112:
        case 512:
            if (!result->writtenPaths.isEmpty()) {
                session->writeLogLine(QStringLiteral("Out of space writing to %1\n")
                                          .arg(result->writtenPaths.last().parent().platformSpecificPath()));
            }
            result->fatal = true;
            result->error = EL_RUNNER_LOG(kErrOutOfSpace);
            reportError(session, photo, result);
            break;
        case kErrCancelled:
            result->error = kErrCancelled;
            reportError(session, photo, result);
            break;
        default:
            result->error = EL_RUNNER_LOG(code);
            reportError(session, photo, result);
            break;
        }
    }

    result->releaseDocuments();

    if (verbose(*session)) {
        ZNLogUTF8("Export: Benchmarks for %s:", result->name.constData());
        for (const ELExportResult::StepTimer &timer : std::as_const(result->stepTimers))
            ZNLogUTF8(" %s: %ld ms", timer.name.constData(), long((timer.end - timer.start) / 1000000));
        ZNLogUTF8(" Total: %ld ms", long(result->elapsed() / 1000000));
    }
}

void ELExportRunner::reportError(const SessionPtr &session, const PhotoPtr &, const ResultPtr &result)
{
    if (verbose(*session)) {
        ZNLogUTF8("Export: Error exporting %s. Error code: %ld\n", result->name.constData(), long(result->error));
    }
    const QString name = QString::fromUtf8(result->name);
    switch (result->error) {
    case kErrCancelled:
        session->writeLogLine(userText("Export cancelled.\n"));
        break;
    case kErrMissingFile:
        session->writeLogLine(userText("Source file %1 is missing.\n").arg(name));
        break;
    default:
        session->writeLogLine(userText("Error %1 exporting %2\n").arg(result->error).arg(name));
        break;
    }
}
