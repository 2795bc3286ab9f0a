#include "rawengine/camera/ZNRawFileSupport.h"

#include "rawengine/camera/FileReader.h"
#include "rawengine/core/ZNRawDebug.h"
#include "rawengine/decoders/CameraMetaData.h"
#include "rawengine/decoders/FileMap.h"
#include "rawengine/decoders/RawDecoder.h"
#include "rawengine/decoders/RawExceptions.h"
#include "rawengine/decoders/RawParser.h"
#include "rawengine/decoders/TiffEntry.h"
#include "rawengine/decoders/TiffIFD.h"

#include <cstring>

namespace {

constexpr int kStatusUnsupported = 4;
constexpr std::uint16_t kTagAsShotNeutral = 50728;
constexpr std::uint16_t kTagDNGPrivateData = 50740;
constexpr char kMakerSoftwareId[] = "CorvelSoftware";
constexpr char kCameraNotSupported[] = "Camera not supported (explicit). Sorry.";

} // namespace

ZNRawFileSupport::ZNRawFileSupport()
{
    fallbackLoad();
}

ZNRawFileSupport::~ZNRawFileSupport()
{
    // The decoder reads from the file map, so the map goes last.
    delete mReader;
    delete mParser;
    delete mDecoder;
    delete mFileMap;
}

bool ZNRawFileSupport::parseFile(const QString &path)
{
    if (!mCameraMetadata)
        return false;
    // One file per object: a second parse would have to throw away the
    // decoder that callers may already hold.
    if (mParseStarted)
        return false;
    mParseStarted = true;

    mIsDNG = path.contains(QLatin1String(".DNG"), Qt::CaseInsensitive);
    mPath = path;
    mReader = new RawSpeed::FileReader(reinterpret_cast<const char16_t *>(mPath.utf16()));
    try {
        mFileMap = mReader->readFile().release();
    } catch (const RawSpeed::IOException &) {
        znrawDebug() << "faild to open file" << path;
        mLastError = 0;
        return false;
    }

    try {
        mParser = new RawSpeed::RawParser(mFileMap);
        mDecoder = mParser->makeDecoder(mCameraMetadata).release();
    } catch (const std::runtime_error &) {
        // RawDecoderException, and the TIFF and file errors met on the way.
        znrawDebug() << "failed to get decoder/parsing error";
        mLastError = 0;
        return false;
    }

    try {
        mDecoder->refuseUnlistedCameras = false;
        mDecoder->verifySupport(mCameraMetadata);
        if (mIsDNG) {
            if (const RawSpeed::TiffIFD *root = mDecoder->rootDirectory()) {
                const RawSpeed::TiffEntry *neutral = root->findEntryDeep(kTagAsShotNeutral);
                if (!neutral || neutral->count != 3) {
                    mLastError = kStatusUnsupported;
                    return false;
                }
                // Files written by the program itself are not raw files.
                const RawSpeed::TiffEntry *priv = root->findEntryDeep(kTagDNGPrivateData);
                const std::size_t idLength = std::strlen(kMakerSoftwareId);
                if (priv && priv->count > idLength + 1 && priv->getByteSize() >= idLength && priv->getData()
                    && std::memcmp(priv->getData(), kMakerSoftwareId, idLength) == 0) {
                    mLastError = kStatusUnsupported;
                    return false;
                }
            }
        }
    } catch (const std::runtime_error &e) {
        znrawDebug() << "Unsupported file ?";
        mLastError = std::strcmp(e.what(), kCameraNotSupported) == 0 ? kStatusUnsupported : 0;
        return false;
    }
    return true;
}

bool ZNRawFileSupport::decodeFile()
{
    if (!mDecoder)
        return false;
    mDecoder->cancelFlag = cancelPtr();
    try {
        mDecoder->decodeImage(); // the decoder keeps its own handle
    } catch (const std::runtime_error &) {
        znrawDebug() << "Unable to decode file";
        return false;
    }
    try {
        mDecoder->decodeMetadata(mCameraMetadata);
    } catch (const std::runtime_error &) {
        znrawDebug() << "Unable to decode metadata";
        return false;
    }
    return true;
}
