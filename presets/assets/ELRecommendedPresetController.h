#pragma once

// Prepares the recommended presets of a product and owns the shared
// feature-vector database they are matched against.
class ELRecommendedPresetController
{
public:
    static ELRecommendedPresetController *sharedInstance();

    bool isFeatureDatabaseOpen() const { return m_databaseOpen; }
    void openFeatureDatabase() { m_databaseOpen = true; }
    // Closes the shared feature database; harmless when it is not open.
    void closeFeatureDatabase() { m_databaseOpen = false; }

private:
    ELRecommendedPresetController() = default;
    bool m_databaseOpen = false;
};
