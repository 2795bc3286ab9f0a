// Stored values that the service start-up steps read, read from the store
// on every call.

#include "app/settings/ELSettings.h"

#include "app/shell/ELHostConfig.h"

namespace {

// The keywording product writes its results into the photos' sidecars and
// files by default; the other products leave the files alone.
bool keywordProductDefault()
{
    return ELHostConfig::sharedInstance()->isKeywordProduct();
}

// An empty text is kept as a null string, so that "never given" and
// "cleared" read the same.
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant(QString()) : QVariant(text);
}

} // namespace

bool ELSettings::writeTagwiseToXmp() const
{
    return boolValue("WriteTagwiseToXmp", keywordProductDefault());
}

bool ELSettings::tagwiseUseGPS() const
{
    return boolValue("Tagwise_UseGPS", false);
}

bool ELSettings::tagwiseAddSeasons() const
{
    return boolValue("Tagwise_AddSeasons", true);
}

bool ELSettings::tagwiseScanPhotographicProperties() const
{
    return boolValue("Tagwise_ScanPhotographicProperties", true);
}

bool ELSettings::tagwiseScanFaces() const
{
    return boolValue("Tagwise_ScanFaces", true);
}

bool ELSettings::tagwiseScanHistogramProperties() const
{
    return boolValue("Tagwise_ScanHistogramProperties", true);
}

bool ELSettings::tagwiseScanObjects() const
{
    return boolValue("Tagwise_ScanObjects", true);
}

bool ELSettings::tagwiseEstimateAge() const
{
    return boolValue("Tagwise_EstimateAge", true);
}

bool ELSettings::tagwiseEstimateGender() const
{
    return boolValue("Tagwise_EstimateGender", false);
}

bool ELSettings::tagwiseScanFolderNames() const
{
    return boolValue("Tagwise_ScanFolderNames", true);
}

bool ELSettings::tagwiseAddRelatedTerms() const
{
    return boolValue("Tagwise_AddRelatedTerms", true);
}

bool ELSettings::tagwiseAddResultsToStandardKeywords() const
{
    return boolValue("Tagwise_AddResultsToStandardKeywords", false);
}

QString ELSettings::tagwiseHomeHemisphere() const
{
    return value("Tagwise_HomeHemisphere", QString()).toString();
}

bool ELSettings::restoreApplyResizeAtAllMagnifications() const
{
    return boolValue("RestoreApplyResizeAtAllMagnifications", false);
}

QString ELSettings::defaultRestoreStyleName() const
{
    return value("DefaultRestoreStyleName", QStringLiteral("Faithful")).toString();
}

bool ELSettings::cloudConnectNoAI() const
{
    return boolValue("CloudConnectNoAI", false);
}

bool ELSettings::cloudConnectSyncPresets() const
{
    return boolValue("CloudConnectSyncPresets", true);
}

QString ELSettings::testInferenceUrl() const
{
    return value("TestInferenceUrl", QString()).toString();
}

bool ELSettings::automaticallyEmbedMetadata() const
{
    return boolValue("AutomaticallyEmbedMetadata", keywordProductDefault());
}

double ELSettings::magicSizePreviewFactor() const
{
    return value("MagicSizePreviewFactor", 3.0).toDouble();
}

double ELSettings::magicSizePreviewFactorBig() const
{
    return value("MagicSizePreviewFactorBig", 1.0).toDouble();
}

int ELSettings::catalogFitSize() const
{
    return value("CatalogFitSize", 0).toInt();
}

QString ELSettings::crashReportUserName() const
{
    return value("CrashReportUserName", QString()).toString();
}

void ELSettings::setCrashReportUserName(const QString &name)
{
    setValue("CrashReportUserName", textOrNull(name));
}

QString ELSettings::crashReportUserEmail() const
{
    return value("CrashReportUserEmail", QString()).toString();
}

void ELSettings::setCrashReportUserEmail(const QString &email)
{
    setValue("CrashReportUserEmail", textOrNull(email));
}
