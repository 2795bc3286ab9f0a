#include "platform/qtcore/services/ZNCoreMLRecommendedPresetDatabase.h"

// Thin stand-in: start-up state only; no database is opened, so nothing is
// ever recommended.

ZNCoreMLRecommendedPresetDatabase *ZNCoreMLRecommendedPresetDatabase::sharedInstance()
{
    static ZNCoreMLRecommendedPresetDatabase instance;
    return &instance;
}

int ZNCoreMLRecommendedPresetDatabase::startup(const IZNHostConfig *hostConfig)
{
    mHostConfig = hostConfig;
    mStarted = true;
    return 0;
}

int ZNCoreMLRecommendedPresetDatabase::shutdown()
{
    mStarted = false;
    mHostConfig = nullptr;
    return 0;
}
