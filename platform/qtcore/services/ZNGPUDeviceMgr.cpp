#include "platform/qtcore/services/ZNGPUDeviceMgr.h"

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

// Thin stand-in: it records the choices and parameters but enumerates no
// device, so there is no default device, no video memory and no display engine.

namespace {

struct State {
    QMutex mutex;
    bool nvidiaProfile = false;
    bool validation = false;
    int engine = -1;   // -1: not chosen yet
    int ensureCount = 0;
    bool initialized = false;
    ZNGPUDeviceMgr::Params params;
};

State &state()
{
    static State s;
    return s;
}

constexpr int kPlatformDefaultEngine = ZNGPUDeviceMgr::kDeviceTypeVulkan;
constexpr int kSoftwareMaxTextureSize = 16384;

} // namespace

void ZNGPUDeviceMgr::setNvidiaProfile(bool enabled)
{
    QMutexLocker lock(&state().mutex);
    state().nvidiaProfile = enabled;
}

bool ZNGPUDeviceMgr::nvidiaProfile()
{
    QMutexLocker lock(&state().mutex);
    return state().nvidiaProfile;
}

void ZNGPUDeviceMgr::setGraphicsEngine(int deviceType)
{
    QMutexLocker lock(&state().mutex);
    state().engine = deviceType;
}

void ZNGPUDeviceMgr::setEnableValidation(bool enabled)
{
    QMutexLocker lock(&state().mutex);
    state().validation = enabled;
}

bool ZNGPUDeviceMgr::validationEnabled()
{
    QMutexLocker lock(&state().mutex);
    return state().validation;
}

void ZNGPUDeviceMgr::ensureDefaultEngine()
{
    QMutexLocker lock(&state().mutex);
    ++state().ensureCount;
    if (state().engine < 0)
        state().engine = kPlatformDefaultEngine;
}

int ZNGPUDeviceMgr::ensureDefaultEngineCount()
{
    QMutexLocker lock(&state().mutex);
    return state().ensureCount;
}

int ZNGPUDeviceMgr::graphicsEngine()
{
    QMutexLocker lock(&state().mutex);
    return state().engine < 0 ? kPlatformDefaultEngine : state().engine;
}

int ZNGPUDeviceMgr::initialize(const Params &params)
{
    QMutexLocker lock(&state().mutex);
    state().params = params;
    state().initialized = true;
    return 0;
}

bool ZNGPUDeviceMgr::isInitialized()
{
    QMutexLocker lock(&state().mutex);
    return state().initialized;
}

ZNGPUDeviceMgr::Params ZNGPUDeviceMgr::params()
{
    QMutexLocker lock(&state().mutex);
    return state().params;
}

void ZNGPUDeviceMgr::shutdown()
{
    QMutexLocker lock(&state().mutex);
    state().initialized = false;
}

ZNGPUDevice *ZNGPUDeviceMgr::defaultDevice()
{
    return nullptr;
}

uint64_t ZNGPUDeviceMgr::dedicatedVRAMInBytes()
{
    return 0;
}

int ZNGPUDeviceMgr::maxTextureSize()
{
    return kSoftwareMaxTextureSize;
}

bool ZNGPUDeviceMgr::displayEngineName()
{
    return false;
}

QString ZNGPUDeviceMgr::windowTitleName()
{
    return QString();
}

void ZNGPUDeviceMgr::resetForTesting()
{
    QMutexLocker lock(&state().mutex);
    state().nvidiaProfile = false;
    state().validation = false;
    state().engine = -1;
    state().ensureCount = 0;
    state().initialized = false;
    state().params = Params();
}
