#include "presets/assets/ELRecommendedPresetController.h"

ELRecommendedPresetController *ELRecommendedPresetController::sharedInstance()
{
    static ELRecommendedPresetController *instance = new ELRecommendedPresetController;
    return instance;
}
