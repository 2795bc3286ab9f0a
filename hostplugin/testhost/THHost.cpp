#include "hostplugin/testhost/THHost.h"

#include "hostplugin/testhost/THScripting.h"

#include "platform/core/ZNTile.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNDocHost.h"
#include "platform/document/ZNImageFormatRead.h"
#include "platform/document/ZNImageFormatWrite.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

THHost *gCurrent = nullptr;

// Host statuses the test host answers with.
constexpr int32_t kSuiteNotFound = 0x53214664;  // 'S!Fd'

bool inside(const PIRect32 &r, const PIRect32 &b)
{
    return r.left >= b.left && r.top >= b.top && r.right <= b.right && r.bottom <= b.bottom && r.left < r.right
        && r.top < r.bottom;
}

// --- Basic suite ---------------------------------------------------------------------------

PISPErr acquireSuite(const char *name, int32_t version, const void **suite);
PISPErr releaseSuite(const char *name, int32_t version);
int32_t isEqual(const char *a, const char *b) { return a && b && std::strcmp(a, b) == 0; }
PISPErr allocateBlock(size_t size, void **block)
{
    *block = std::malloc(size ? size : 1);
    return *block ? 0 : kPIErrMemFull;
}
PISPErr freeBlock(void *block)
{
    std::free(block);
    return 0;
}
PISPErr reallocateBlock(void *block, size_t size, void **out)
{
    *out = std::realloc(block, size ? size : 1);
    return *out ? 0 : kPIErrMemFull;
}
PISPErr undefined() { return kSuiteNotFound; }

PIBasicSuite gBasic{acquireSuite, releaseSuite, isEqual, allocateBlock, freeBlock, reallocateBlock, undefined};

// --- Z-strings --------------------------------------------------------------------------------

struct ZString {
    std::u16string units;
    int refs = 1;
};

ZString *zs(PIZString z) { return reinterpret_cast<ZString *>(z); }

PIZString newZString(std::u16string units)
{
    if (gCurrent)
        ++gCurrent->liveZStrings;
    return reinterpret_cast<PIZString>(new ZString{std::move(units)});
}

PISPErr zMakeFromUnicode(const uint16_t *src, size_t length, PIZString *out)
{
    if (!out || (!src && length))
        return kPIErrParam;
    *out = newZString(std::u16string(reinterpret_cast<const char16_t *>(src), length));
    return 0;
}
PISPErr zMakeFromCString(const char *src, size_t length, PIZString *out)
{
    std::u16string units;
    for (size_t i = 0; i < length; ++i)
        units.push_back(char16_t(uint8_t(src[i])));
    *out = newZString(std::move(units));
    return 0;
}
PISPErr zAddRef(PIZString z)
{
    ++zs(z)->refs;
    return 0;
}
PISPErr zRelease(PIZString z)
{
    if (--zs(z)->refs == 0) {
        delete zs(z);
        if (gCurrent)
            --gCurrent->liveZStrings;
    }
    return 0;
}
PISPErr zLength(PIZString z, size_t *length)
{
    *length = zs(z)->units.size() + 1;
    return 0;
}
PISPErr zAsUnicode(PIZString z, uint16_t *buffer, size_t size, uint8_t check)
{
    const std::u16string &u = zs(z)->units;
    if (check && size < u.size() + 1)
        return kPIErrParam;
    const size_t n = std::min(size, u.size() + 1);
    for (size_t i = 0; i < n; ++i)
        buffer[i] = i < u.size() ? uint16_t(u[i]) : 0;
    return 0;
}

const PIZStringProcs gZString{zMakeFromUnicode, zMakeFromCString, zAddRef, zRelease, zLength, zAsUnicode};

// --- Descriptors, references and the action control suite: THScripting.cpp ---------------

const PIActionDescriptorProcs gDescriptor = THScriptingDescriptorProcs();
const PIActionReferenceProcs gReference = THScriptingReferenceProcs();
const PIActionControlProcs gControl = THScriptingControlProcs();

// --- Handles ---------------------------------------------------------------------------------------

struct HandleBlock {
    std::vector<char> bytes;
};
HandleBlock *hb(PIHandle h) { return reinterpret_cast<HandleBlock *>(h); }

PIHandle hNew(int32_t size)
{
    if (size < 0)
        return nullptr;
    if (gCurrent)
        ++gCurrent->liveHandles;
    return reinterpret_cast<PIHandle>(new HandleBlock{std::vector<char>(size_t(size))});
}
void hDispose(PIHandle h)
{
    if (h && gCurrent)
        --gCurrent->liveHandles;
    delete hb(h);
}
char *hLock(PIHandle h)
{
    if (!h || (gCurrent && gCurrent->failHandleLock))
        return nullptr;
    return hb(h)->bytes.data();
}
void hSetLock(PIHandle h, uint8_t lock, char **address, uint8_t *oldLock)
{
    if (address)
        *address = lock ? hLock(h) : nullptr;
    if (oldLock)
        *oldLock = 0;
}
int32_t hGetSize(PIHandle h) { return h ? int32_t(hb(h)->bytes.size()) : 0; }
PIOSErr hSetSize(PIHandle h, int32_t size)
{
    if (!h || size < 0)
        return kPIErrParam;
    hb(h)->bytes.resize(size_t(size));
    return 0;
}
void hRecover(int32_t) {}

const PIHandleSuiteProcs gHandle{hNew, hDispose, hDispose, hSetLock, hGetSize, hSetSize, hRecover};

// The records' own handle callbacks, on the same handles.
char *rLock(PIHandle h, uint8_t) { return hLock(h); }
void rUnlock(PIHandle) {}
PIHandleProcs gRecordHandles{1, 8, hNew, hDispose, hGetSize, hSetSize, rLock, rUnlock, hRecover, hDispose};

// --- Properties ----------------------------------------------------------------------------------

constexpr PIOSErr kPropertyUndefined = -30901;

PIOSErr getProperty(PIType signature, PIType key, int32_t index, intptr_t *simple, PIHandle *complex)
{
    if (!gCurrent)
        return kPIErrParam;
    ++gCurrent->propertyCalls;
    if (simple)
        *simple = 0;
    if (signature == PIFourCC("8BIM")) {
        auto simpleIt = gCurrent->simpleProperties.find(key);
        if (index == 0 && simple && simpleIt != gCurrent->simpleProperties.end()) {
            *simple = simpleIt->second;
            return 0;
        }
        auto indexed = gCurrent->indexedProperties.find({key, index});
        if (indexed != gCurrent->indexedProperties.end()) {
            if (complex)
                *complex = THHost::newHandle(indexed->second.data(), int32_t(indexed->second.size()));
            return 0;
        }
    }
    auto it = gCurrent->properties.find(key);
    if (signature != PIFourCC("8BIM") || index != 0 || it == gCurrent->properties.end())
        return kPropertyUndefined;
    if (complex)
        *complex = THHost::newHandle(it->second.data(), int32_t(it->second.size()));
    return 0;
}
PIOSErr setProperty(PIType, PIType, int32_t, intptr_t, PIHandle) { return kPropertyUndefined; }

const PIPropertySuiteProcs gProperty{getProperty, setProperty};
PIPropertyProcs gRecordProperties{1, 2, getProperty, setProperty};

// --- Channel ports ----------------------------------------------------------------------------

THChannel *channelOf(PIChannelPort port) { return reinterpret_cast<THChannel *>(port); }

bool memoryUsable(const THChannel *c, const PIPixelMemoryDesc *m)
{
    return m && m->data && m->depth == c->depth && m->bitOffset == 0 && m->colBits >= c->depth
        && m->colBits % 8 == 0 && m->rowBits % 8 == 0;
}

template <class T>
void copyStrided(const T *src, size_t srcStep, T *dst, size_t dstStep, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        dst[size_t(i) * dstStep] = src[size_t(i) * srcStep];
}

// Copies between a channel and pixel memory over rect (clipped to the
// channel); out: true from the channel to the memory.
PISPErr transfer(THChannel *c, const PIRect32 *rect, const PIPixelMemoryDesc *m, PIRect32 *done, bool out)
{
    if (gCurrent)
        ++gCurrent->portCalls;
    if (!c || !rect || !memoryUsable(c, m))
        return kPIErrParam;
    const PIRect32 r{std::max(rect->top, c->bounds.top), std::max(rect->left, c->bounds.left),
                     std::min(rect->bottom, c->bounds.bottom), std::min(rect->right, c->bounds.right)};
    if (done)
        *done = r;
    if (r.left >= r.right || r.top >= r.bottom)
        return 0;
    const int bytes = c->bytes();
    const int32_t w = r.right - r.left;
    const size_t step = size_t(m->colBits / 8);
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint8_t *mem = static_cast<uint8_t *>(m->data) + int64_t(y - rect->top) * (m->rowBits / 8)
            + int64_t(r.left - rect->left) * int64_t(step);
        const size_t first = size_t(y - c->bounds.top) * size_t(c->width()) + size_t(r.left - c->bounds.left);
        uint8_t *chan = c->pixels.data() + first * size_t(bytes);
        if (step == size_t(bytes)) {
            std::memcpy(out ? mem : chan, out ? chan : mem, size_t(w) * bytes);
        } else if (bytes == 1) {
            out ? copyStrided(chan, 1, mem, step, w) : copyStrided(mem, step, chan, 1, w);
        } else if (bytes == 2) {
            auto *m16 = reinterpret_cast<uint16_t *>(mem);
            auto *c16 = reinterpret_cast<uint16_t *>(chan);
            out ? copyStrided(c16, 1, m16, step / 2, w) : copyStrided(m16, step / 2, c16, 1, w);
        } else {
            auto *m32 = reinterpret_cast<uint32_t *>(mem);
            auto *c32 = reinterpret_cast<uint32_t *>(chan);
            out ? copyStrided(c32, 1, m32, step / 4, w) : copyStrided(m32, step / 4, c32, 1, w);
        }
    }
    return 0;
}

PISPErr pCountLevels(PIChannelPort, int32_t *count)
{
    *count = 1;
    return 0;
}
PISPErr pGetDepth(PIChannelPort port, int32_t *depth)
{
    *depth = channelOf(port)->depth;
    return 0;
}
PISPErr pGetBounds(PIChannelPort port, PIRect32 *bounds)
{
    *bounds = channelOf(port)->bounds;
    return 0;
}
PISPErr pRead(PIChannelPort port, int32_t level, const PIRect32 *rect, const PIPixelMemoryDesc *m, PIRect32 *wrote)
{
    THChannel *c = channelOf(port);
    if (!c || level != 0)
        return kPIErrParam;
    ++c->reads;
    if (c->failRead)
        return c->failRead;
    return transfer(c, rect, m, wrote, true);
}
PISPErr pWrite(PIChannelPort port, const PIRect32 *rect, const PIPixelMemoryDesc *m, PIRect32 *wrote)
{
    THChannel *c = channelOf(port);
    if (!c)
        return kPIErrParam;
    ++c->writes;
    if (c->failWrite)
        return c->failWrite;
    return transfer(c, rect, m, wrote, false);
}

const PIChannelPortsProcs gPorts{pCountLevels, pGetDepth, pGetBounds, pGetBounds, pRead, pWrite};

struct KnownSuite {
    const char *name;
    int32_t version;
    const void *table;
};
const KnownSuite kSuites[] = {
    {kPIActionDescriptorSuite, kPIActionDescriptorSuiteVersion, &gDescriptor},
    {kPIActionReferenceSuite, kPIActionReferenceSuiteVersion, &gReference},
    {kPIActionControlSuite, kPIActionControlSuiteVersion, &gControl},
    {kPIZStringSuite, kPIZStringSuiteVersion, &gZString},
    {kPIHandleSuite, kPIHandleSuiteVersion, &gHandle},
    {kPIPropertySuite, kPIPropertySuiteVersion, &gProperty},
    {kPIChannelPortsSuite, kPIChannelPortsSuiteVersion, &gPorts},
};

PISPErr acquireSuite(const char *name, int32_t version, const void **suite)
{
    if (!gCurrent || !name || !suite)
        return kPIErrParam;
    auto refused = gCurrent->refuse.find(name);
    if (refused != gCurrent->refuse.end())
        return refused->second;
    for (const KnownSuite &known : kSuites) {
        if (std::strcmp(known.name, name) == 0 && known.version == version) {
            gCurrent->acquired.insert(name);
            *suite = known.table;
            return 0;
        }
    }
    return kSuiteNotFound;
}

PISPErr releaseSuite(const char *name, int32_t)
{
    if (!gCurrent || !name)
        return kPIErrParam;
    gCurrent->released.insert(name);
    return 0;
}

PIOSErr advanceState() { return gCurrent ? gCurrent->advance() : PIOSErr(kPIErrParam); }


}  // namespace

const PIActionDescriptorProcs *THDescriptorProcs() { return &gDescriptor; }
const PIActionReferenceProcs *THReferenceProcs() { return &gReference; }
const PIZStringProcs *THZStringProcs() { return &gZString; }

// --- Channels ------------------------------------------------------------------------------------

THChannel::THChannel(const PIRect32 &b, int32_t d, int16_t type, const std::u16string &n)
    : bounds(b), depth(d), name(n)
{
    pixels.assign(size_t(width()) * size_t(height()) * size_t(bytes()), 0);
    desc.minVersion = desc.maxVersion = 1;
    desc.port = desc.writePort = reinterpret_cast<PIChannelPort>(this);
    desc.bounds = b;
    desc.depth = d;
    desc.tileSize = PIPoint32{256, 256};
    desc.channelType = type;
    desc.unicodeName = reinterpret_cast<const uint16_t *>(name.c_str());
    desc.isEnabled = true;
}

uint32_t THChannel::sample(int32_t x, int32_t y) const
{
    const size_t i = size_t(y - bounds.top) * size_t(width()) + size_t(x - bounds.left);
    if (depth == 16) {
        uint16_t v;
        std::memcpy(&v, pixels.data() + i * 2, 2);
        return v;
    }
    return pixels[i];
}

void THChannel::setSample(int32_t x, int32_t y, uint32_t value)
{
    const size_t i = size_t(y - bounds.top) * size_t(width()) + size_t(x - bounds.left);
    if (depth == 16) {
        const uint16_t v = uint16_t(value);
        std::memcpy(pixels.data() + i * 2, &v, 2);
    } else {
        pixels[i] = uint8_t(value);
    }
}

// --- Host -------------------------------------------------------------------------------------

THHost::THHost(int16_t mode, int32_t width, int32_t height, double resolution)
    : mMode(mode), mBounds{0, 0, height, width}, mResolution(resolution)
{
    int model = 0;
    ZNDocImageModeGetFormat(mode, &mDepth, &mColorPlanes, &model);
    for (int i = 0; i < mColorPlanes; ++i)
        mMerged.push_back(std::make_unique<THChannel>(mBounds, mDepth, int16_t(i), u"Merged"));
    gCurrent = this;
}

THHost::~THHost()
{
    disposeHandle(mIccHandle);
    if (gCurrent == this)
        gCurrent = nullptr;
}

THHost *THHost::current() { return gCurrent; }

THScriptModel &THHost::script()
{
    if (!mScript)
        mScript = std::make_unique<THScriptModel>();
    return *mScript;
}

THLayer &THHost::addLayer(uint32_t id, const std::u16string &name, bool transparency, bool mask)
{
    auto layer = std::make_unique<THLayer>();
    layer->id = id;
    layer->name = name;
    for (int i = 0; i < mColorPlanes; ++i)
        layer->color.push_back(std::make_unique<THChannel>(mBounds, mDepth, int16_t(i), name));
    if (transparency)
        layer->transparency = std::make_unique<THChannel>(mBounds, mDepth, 16, u"Transparency");
    if (mask)
        layer->mask = std::make_unique<THChannel>(mBounds, mDepth, 17, u"Mask");
    mLayers.push_back(std::move(layer));
    mTarget = mLayers.back().get();
    return *mTarget;
}

THChannel &THHost::addAlpha(const std::u16string &name)
{
    mAlphas.push_back(std::make_unique<THChannel>(mBounds, mDepth, 19, name));
    return *mAlphas.back();
}

THChannel &THHost::addOutputMask()
{
    mOutputMasks.push_back(std::make_unique<THChannel>(mBounds, 8, 19, u"Output"));
    return *mOutputMasks.back();
}

PIHandle THHost::newHandle(const void *bytes, int32_t size)
{
    PIHandle h = hNew(size);
    if (h && size > 0)
        std::memcpy(hb(h)->bytes.data(), bytes, size_t(size));
    return h;
}

std::vector<char> THHost::handleBytes(PIHandle handle) { return handle ? hb(handle)->bytes : std::vector<char>(); }

void THHost::disposeHandle(PIHandle handle)
{
    if (handle)
        hDispose(handle);
}

THChannel &THHost::setSelection()
{
    mSelection = std::make_unique<THChannel>(mBounds, mDepth, 19, u"Selection");
    return *mSelection;
}

namespace {
PIChannelDesc *linkList(const std::vector<THChannel *> &list)
{
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->desc.next = i + 1 < list.size() ? &list[i + 1]->desc : nullptr;
    return list.empty() ? nullptr : &list.front()->desc;
}
std::vector<THChannel *> raw(const std::vector<std::unique_ptr<THChannel>> &list)
{
    std::vector<THChannel *> out;
    for (const auto &c : list)
        out.push_back(c.get());
    return out;
}
}  // namespace

PIDocumentDesc *THHost::documentInfo()
{
    mInfo = PIDocumentDesc{};
    mInfo.minVersion = mInfo.maxVersion = 1;
    mInfo.imageMode = mMode;
    mInfo.depth = mDepth;
    mInfo.bounds = mBounds;
    mInfo.hResolution = mInfo.vResolution = PIFixed(mResolution * 65536.0);
    for (size_t i = 0; i < mLayers.size(); ++i) {
        THLayer &l = *mLayers[i];
        l.desc = PILayerDesc{};
        l.desc.minVersion = l.desc.maxVersion = 1;
        l.desc.compositeChannelsList = linkList(raw(l.color));
        l.desc.transparency = l.transparency ? linkList({l.transparency.get()}) : nullptr;
        l.desc.layerMask = l.mask ? linkList({l.mask.get()}) : nullptr;
        l.desc.layerID = l.id;
        l.desc.unicodeLayerName = reinterpret_cast<const uint16_t *>(l.name.c_str());
        l.desc.isPixelBased = 1;
        l.desc.next = i + 1 < mLayers.size() ? &mLayers[i + 1]->desc : nullptr;
    }
    mInfo.layersDescriptor = mLayers.empty() ? nullptr : &mLayers.front()->desc;
    mInfo.layerCount = int32_t(mLayers.size());
    if (mTarget) {
        mInfo.targetCompositeChannels = mTarget->color.front() ? &mTarget->color.front()->desc : nullptr;
        mInfo.targetTransparency = mTarget->transparency ? &mTarget->transparency->desc : nullptr;
        mInfo.targetLayerMask = mTarget->mask ? &mTarget->mask->desc : nullptr;
    }
    mInfo.mergedCompositeChannels = linkList(raw(mMerged));
    mInfo.compositeChannelCount = int32_t(mMerged.size());
    mInfo.alphaChannels = linkList(raw(mAlphas));
    mInfo.alphaChannelCount = int32_t(mAlphas.size());
    mInfo.selection = mSelection ? linkList({mSelection.get()}) : nullptr;
    mInfo.iCCProfileData = icc.empty() ? nullptr : icc.data();
    mInfo.iCCProfileSize = iccDeclaredSize >= 0 ? iccDeclaredSize : int32_t(icc.size());
    return &mInfo;
}

std::vector<THChannel *> THHost::targetPlanes()
{
    std::vector<THChannel *> planes;
    if (!mTarget)
        return planes;
    planes = raw(mTarget->color);
    if (mTarget->transparency)
        planes.push_back(mTarget->transparency.get());
    return planes;
}

void THHost::fillPattern(uint32_t seed)
{
    const uint32_t top = mDepth == 16 ? 32768 : 255;
    uint32_t state = seed * 2654435761u + 1;
    for (THChannel *c : targetPlanes()) {
        for (int32_t y = c->bounds.top; y < c->bounds.bottom; ++y) {
            for (int32_t x = c->bounds.left; x < c->bounds.right; ++x) {
                state = state * 1664525u + 1013904223u;
                c->setSample(x, y, (state >> 8) % (top + 1));
            }
        }
    }
}

// --- Photos ----------------------------------------------------------------------------------

std::unique_ptr<THHost> THHost::loadPhoto(const std::string &path, int depth)
{
    ZNDocRef doc = nullptr;
    if (ZNImageFormatCreateDocFromFile(QString::fromStdString(path), nullptr, nullptr, &doc) != 0 || !doc)
        return nullptr;
    ZNImageRef image = ZNDocGetCompositeOrFirstLayerImage(doc);
    ZNImageRef converted = nullptr;
    if (!image || ZNImageConvertToDepth(image, depth == 16 ? 16 : 8, &converted) != 0) {
        ZNDocRelease(doc);
        return nullptr;
    }
    const int model = ZNImageGetColorSpaceType(converted);
    const bool sixteen = depth == 16;
    const int16_t mode = model == kZNImageModelGray   ? (sixteen ? kPIModeGray16 : kPIModeGrayScale)
        : model == kZNImageModelCMYK                 ? (sixteen ? kPIModeCMYK64 : kPIModeCMYKColor)
                                                     : (sixteen ? kPIModeRGB48 : kPIModeRGBColor);
    const ZNRect b = ZNImageGetBounds(converted);
    auto host = std::make_unique<THHost>(mode, b.width, b.height, ZNDocGetDensityX(doc));
    const bool transparency = ZNImageGetTransparency(converted);
    host->addLayer(2, u"Background", transparency, false);
    // The host keeps 16-bit samples on its own scale.
    const int flags = depth == 16 ? kZNTileFlagReduceHost16 : 0;
    ZNTileRef tile = nullptr;
    int rc = ZNTileCreateWithParams(b, 1, depth == 16 ? 16 : 8, false, &tile);
    std::vector<THChannel *> planes = host->targetPlanes();
    for (size_t i = 0; rc == 0 && i < planes.size(); ++i) {
        rc = ZNImageGetImageTile2(converted, tile, int(i), int(i), flags);
        if (rc == 0) {
            std::memcpy(planes[i]->pixels.data(), ZNTileGetDataPtr(tile), planes[i]->pixels.size());
            if (i < host->mMerged.size())
                host->mMerged[i]->pixels = planes[i]->pixels;
        }
    }
    ZNTileRelease(tile);
    ZNImageRelease(converted);
    ZNDocRelease(doc);
    return rc == 0 ? std::move(host) : nullptr;
}

ZNImageRef THHost::createTargetImage()
{
    std::vector<THChannel *> planes = targetPlanes();
    if (planes.empty())
        return nullptr;
    int depth = 8;
    int colorPlanes = 3;
    int model = 0;
    ZNDocImageModeGetFormat(mMode, &depth, &colorPlanes, &model);
    const ZNRect b{mBounds.left, mBounds.top, mBounds.right - mBounds.left, mBounds.bottom - mBounds.top};
    const int transparency = mTarget->transparency ? 1 : 0;
    ZNImageRef image = nullptr;
    if (ZNImageCreateWithParams2(b, depth, int(planes.size()), model ? model : kZNImageModelRGB, transparency, 0,
                                 &image)
        != 0)
        return nullptr;
    ZNTileRef tile = nullptr;
    int rc = ZNTileCreateWithParams(b, 1, depth, true, &tile);
    for (size_t i = 0; rc == 0 && i < planes.size(); ++i) {
        std::memcpy(ZNTileGetDataPtr(tile), planes[i]->pixels.data(), planes[i]->pixels.size());
        rc = ZNImageSetImageTile2(image, tile, int(i), int(i), depth == 16 ? kZNTileFlagExpandHost16 : 0);
    }
    ZNTileRelease(tile);
    if (rc != 0) {
        ZNImageRelease(image);
        return nullptr;
    }
    return image;
}

int THHost::savePhoto(const std::string &path, int fileType)
{
    ZNImageRef image = createTargetImage();
    if (!image)
        return 1005;
    ZNDocRef doc = ZNDocCreateWithParams(ZNImageGetBounds(image), ZNImageGetColorSpaceType(image),
                                         ZNImageGetDepth(image), ZNImageGetNumPlanes(image), kZNDocDensityUnitInch,
                                         mResolution, mResolution);
    int rc = doc ? ZNDocSetCompositeImage(doc, image) : 1005;
    if (rc == 0) {
        CFStringRef text = CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8);
        CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, text, kCFURLPOSIXPathStyle, false);
        rc = ZNImageFormatSaveDoc(url, fileType, nullptr, doc, nullptr);
        CFRelease(url);
        CFRelease(text);
    }
    ZNDocRelease(doc);
    ZNImageRelease(image);
    return rc;
}

// --- Filter record -------------------------------------------------------------------------

PIFilterRecord *THHost::filterRecord(int16_t tileWidth, int16_t tileHeight)
{
    mRecord = PIFilterRecord{};
    mRecord.imageSize = PIPoint16{int16_t(mBounds.bottom - mBounds.top), int16_t(mBounds.right - mBounds.left)};
    mRecord.planes = int16_t(targetPlanes().size());
    mRecord.filterRect = PIRect16{0, 0, mRecord.imageSize.v, mRecord.imageSize.h};
    mRecord.imageMode = mMode;
    mRecord.imageHRes = mRecord.imageVRes = PIFixed(mResolution * 65536.0);
    mRecord.inTransparencyPlanes = int16_t(mTarget && mTarget->transparency ? 1 : 0);
    mRecord.inTileSize = PIPoint16{tileHeight, tileWidth};
    mRecord.outTileSize = mRecord.inTileSize;
    mRecord.advanceState = advanceState;
    mRecord.platformData = &mPlatform;
    mRecord.hostSig = hostSig;
    mRecord.handleProcs = &gRecordHandles;
    mRecord.propertyProcs = &gRecordProperties;
    disposeHandle(mIccHandle);
    mIccHandle = icc.empty() ? nullptr : newHandle(icc.data(), int32_t(icc.size()));
    mRecord.iCCprofileData = mIccHandle;
    mRecord.iCCprofileSize = iccDeclaredSize >= 0 ? iccDeclaredSize : int32_t(icc.size());
    mRecord.sSPBasic = &gBasic;
    mRecord.documentInfo = documentInfo();
    mRecord.bigDocumentData = &mBig;
    mRecord.depth = int16_t(mDepth);
    mPendingOut = PIRect16{};
    mPendingHi = -1;
    return &mRecord;
}

PIBasicSuite *THHost::basicSuite() { return &gBasic; }

PISelectionRecord *THHost::selectionRecord()
{
    mSelectionRecord = PISelectionRecord{};
    mSelectionRecord.platformData = &mPlatform;
    mSelectionRecord.sSPBasic = &gBasic;
    mSelectionRecord.documentInfo = documentInfo();
    mSelectionRecord.newSelection = linkList(raw(mOutputMasks));
    mSelectionRecord.handleProcs = &gRecordHandles;
    mSelectionRecord.propertyProcs = &gRecordProperties;
    mSelectionRecord.hostSig = hostSig;
    return &mSelectionRecord;
}

void THHost::commitOutput()
{
    const PIRect16 r = mPendingOut;
    std::vector<THChannel *> planes = targetPlanes();
    if (r.right <= r.left || r.bottom <= r.top || mPendingHi < mPendingLo)
        return;
    const int bytes = mDepth / 8;
    const int n = mPendingHi - mPendingLo + 1;
    const size_t rowBytes = size_t(r.right - r.left) * n * bytes;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        const uint8_t *row = mOut.data() + size_t(y - r.top) * rowBytes;
        for (int32_t x = r.left; x < r.right; ++x) {
            for (int p = 0; p < n; ++p) {
                const uint8_t *s = row + (size_t(x - r.left) * n + p) * bytes;
                uint32_t v = *s;
                if (bytes == 2) {
                    uint16_t v16;
                    std::memcpy(&v16, s, 2);
                    v = v16;
                }
                planes[size_t(mPendingLo + p)]->setSample(x, y, v);
            }
        }
    }
    mPendingOut = PIRect16{};
}

void THHost::finishFilter() { commitOutput(); }

int16_t THHost::advance()
{
    commitOutput();
    if (failAdvance)
        return failAdvance;
    PIFilterRecord &f = mRecord;
    std::vector<THChannel *> planes = targetPlanes();
    const int bytes = mDepth / 8;
    auto validRequest = [&](const PIRect16 &r, int16_t lo, int16_t hi) {
        return r.left >= 0 && r.top >= 0 && r.right <= f.imageSize.h && r.bottom <= f.imageSize.v && lo >= 0
            && hi < int16_t(planes.size());
    };
    // Input.
    f.inData = nullptr;
    if (f.inRect.right > f.inRect.left && f.inRect.bottom > f.inRect.top) {
        if (!validRequest(f.inRect, f.inLoPlane, f.inHiPlane) || f.inHiPlane < f.inLoPlane)
            return kPIErrParam;
        inRequests.push_back(f.inRect);
        const int n = f.inHiPlane - f.inLoPlane + 1;
        const int32_t w = f.inRect.right - f.inRect.left;
        f.inRowBytes = w * n * bytes;
        mIn.assign(size_t(f.inRowBytes) * size_t(f.inRect.bottom - f.inRect.top), 0);
        for (int32_t y = f.inRect.top; y < f.inRect.bottom; ++y) {
            uint8_t *row = mIn.data() + size_t(y - f.inRect.top) * f.inRowBytes;
            for (int32_t x = f.inRect.left; x < f.inRect.right; ++x) {
                for (int p = 0; p < n; ++p) {
                    uint8_t *d = row + (size_t(x - f.inRect.left) * n + p) * bytes;
                    const uint32_t v = planes[size_t(f.inLoPlane + p)]->sample(x, y);
                    if (bytes == 2) {
                        const uint16_t v16 = uint16_t(v);
                        std::memcpy(d, &v16, 2);
                    } else {
                        *d = uint8_t(v);
                    }
                }
            }
        }
        f.inData = mIn.data();
    }
    // Output: the buffer the host takes at the next call or at the end.
    f.outData = nullptr;
    if (f.outRect.right > f.outRect.left && f.outRect.bottom > f.outRect.top) {
        if (!validRequest(f.outRect, f.outLoPlane, f.outHiPlane) || f.outHiPlane < f.outLoPlane)
            return kPIErrParam;
        outRequests.push_back(f.outRect);
        const int n = f.outHiPlane - f.outLoPlane + 1;
        f.outRowBytes = (f.outRect.right - f.outRect.left) * n * bytes;
        mOut.assign(size_t(f.outRowBytes) * size_t(f.outRect.bottom - f.outRect.top), 0);
        f.outData = mOut.data();
        mPendingOut = f.outRect;
        mPendingLo = f.outLoPlane;
        mPendingHi = f.outHiPlane;
    }
    return 0;
}

// --- Plug-in library ----------------------------------------------------------------------

THPluginLibrary::~THPluginLibrary() { unload(); }

bool THPluginLibrary::load(const std::string &path)
{
    unload();
    mHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!mHandle) {
        const char *message = dlerror();
        mError = message ? message : "the library could not be loaded";
    }
    return mHandle != nullptr;
}

void THPluginLibrary::unload()
{
    if (mHandle)
        dlclose(mHandle);
    mHandle = nullptr;
}

void *THPluginLibrary::symbol(const char *name) const { return mHandle ? dlsym(mHandle, name) : nullptr; }
