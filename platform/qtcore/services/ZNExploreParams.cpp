#include "platform/qtcore/services/ZNExploreParams.h"

const char *const ZNExploreParams::kIgnoreMetadataPaths = "IgnoreMetadataPaths";
const char *const ZNExploreParams::kEnableWatchedFolders = "EnableWatchedFolders";
const char *const ZNExploreParams::kTimeBetweenWatchedFolderScanMS = "TimeBetweenWatchedFolderScanMS";
const char *const ZNExploreParams::kTagwise_Enabled = "Tagwise_Enabled";
const char *const ZNExploreParams::kTagwise_WriteToXmp = "Tagwise_WriteToXmp";
const char *const ZNExploreParams::kTagwise_UseGPS = "Tagwise_UseGPS";
const char *const ZNExploreParams::kTagwise_AddSeasons = "Tagwise_AddSeasons";
const char *const ZNExploreParams::kTagwise_ScanPhotographicProperties = "Tagwise_ScanPhotographicProperties";
const char *const ZNExploreParams::kTagwise_ScanFaces = "Tagwise_ScanFaces";
const char *const ZNExploreParams::kTagwise_ScanHistogramProperties = "Tagwise_ScanHistogramProperties";
const char *const ZNExploreParams::kTagwise_ScanObjects = "Tagwise_ScanObjects";
const char *const ZNExploreParams::kTagwise_EstimateAge = "Tagwise_EstimateAge";
const char *const ZNExploreParams::kTagwise_EstimateGender = "Tagwise_EstimateGender";
const char *const ZNExploreParams::kTagwise_ScanFolderNames = "Tagwise_ScanFolderNames";
const char *const ZNExploreParams::kTagwise_AddRelatedTerms = "Tagwise_AddRelatedTerms";
const char *const ZNExploreParams::kTagwise_AddResultsToStandardKeywords = "Tagwise_AddResultsToStandardKeywords";
const char *const ZNExploreParams::kTagwise_HomeHemisphere = "Tagwise_HomeHemisphere";
const char *const ZNExploreParams::kDatastore = "Datastore";
const char *const ZNExploreParams::kDatastoreType = "DatastoreType";
const char *const ZNExploreParams::kRunConsistencyCheck = "RunConsistencyCheck";
const char *const ZNExploreParams::kMetadataFileExtensions = "MetadataFileExtensions";
const char *const ZNExploreParams::kBadFilePaths = "BadFilePaths";
const char *const ZNExploreParams::kDatastoreLocation = "DatastoreLocation";
