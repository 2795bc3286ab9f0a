#pragma once

// The database of presets recommended for a photo by its look.

class IZNHostConfig;

class ZNCoreMLRecommendedPresetDatabase {
public:
    static ZNCoreMLRecommendedPresetDatabase *sharedInstance();

    int startup(const IZNHostConfig *hostConfig);
    int shutdown();
    bool isStarted() const { return mStarted; }

private:
    ZNCoreMLRecommendedPresetDatabase() = default;
    bool mStarted = false;
    const IZNHostConfig *mHostConfig = nullptr;
};
