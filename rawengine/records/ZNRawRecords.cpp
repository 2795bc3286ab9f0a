#include "rawengine/records/ZNRawRecords.h"

void ZNRawConvertInterfaceUnits(ZNRAWPARAMETERS &params)
{
    params.mEVComp *= 0.2f;       // stops -> units of 5 stops
    params.mTemperature *= 0.25f;
    params.mTint *= 0.25f;
    params.mDehaze = -params.mDehaze;
}
