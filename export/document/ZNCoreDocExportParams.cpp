#include "export/document/ZNCoreDocExportParams.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNProcess.h"
#include "platform/document/ZNMetaData.h"

#include <utility>

ZNCoreDocExportParams::ZNCoreDocExportParams()
{
    threads = ZNProcessGetNumProcessors();
    colorProfile = ZNColorProfileCreateStandard(kZNColorProfileStandardSRGB);
}

ZNCoreDocExportParams::~ZNCoreDocExportParams()
{
    if (colorProfile)
        ZNColorProfileRelease(std::exchange(colorProfile, nullptr));
    if (metaData)
        ZNMetaDataRelease(std::exchange(metaData, nullptr));
    if (xmpData)
        CFRelease(std::exchange(xmpData, nullptr));
}

void ZNCoreDocExportParams::setColorProfile(ZNColorProfileRef profile)
{
    ZNReplaceHandle(colorProfile, profile, ZNColorProfileRetain, ZNColorProfileRelease);
}

void ZNCoreDocExportParams::setMetaData(ZNMetaDataRef value)
{
    ZNReplaceHandle(metaData, value, ZNMetaDataRetain, ZNMetaDataRelease);
}

void ZNCoreDocExportParams::setXMPData(CFTypeRef value)
{
    ZNCFAssignRetained(xmpData, value);
}
