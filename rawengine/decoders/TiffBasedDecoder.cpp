#include "rawengine/decoders/TiffBasedDecoder.h"

#include "rawengine/decoders/RawExceptions.h"

namespace RawSpeed {

TiffBasedDecoder::TiffBasedDecoder(std::unique_ptr<TiffIFD> root, const FileMap *file, const char *name,
                                   int version)
    : RawDecoder(file), mRootIFD(std::move(root)), mName(name)
{
    decoderVersion = version;
    if (!mRootIFD)
        throwDecoderError("%s: no TIFF directory", name);
}

void TiffBasedDecoder::makeAndModel(std::string &make, std::string &model) const
{
    const std::vector<TiffIFD *> ifds = mRootIFD->ifdsWithTag(MODEL);
    if (ifds.empty())
        throwDecoderError("%s: Model name not found", mName);
    model = ifds.front()->entry(MODEL)->getString();
    make = ifds.front()->hasEntry(MAKE) ? ifds.front()->entry(MAKE)->getString() : std::string();
}

TiffIFD *TiffBasedDecoder::makeAndModel(std::string &make, std::string &model, const char *noModel,
                                        const char *noMake) const
{
    const std::vector<TiffIFD *> ifds = mRootIFD->ifdsWithTag(MODEL);
    if (ifds.empty())
        throwDecoderError("%s", noModel);
    if (!ifds.front()->hasEntry(MAKE))
        throwDecoderError("%s", noMake);
    make = ifds.front()->entry(MAKE)->getString();
    model = ifds.front()->entry(MODEL)->getString();
    return ifds.front();
}

void TiffBasedDecoder::checkSupport(const CameraMetaData *meta)
{
    std::string make, model;
    makeAndModel(make, model);
    checkCameraSupported(meta, make, model, "");
}

void TiffBasedDecoder::decodeMetaData(const CameraMetaData *meta)
{
    std::string make, model;
    makeAndModel(make, model);
    int iso = 0;
    if (const TiffEntry *e = mRootIFD->findEntry(ISOSPEEDRATINGS))
        iso = int(e->getInt());
    setMetaData(meta, make, model, "", iso);
}

void TiffBasedDecoder::notBuiltYet() const
{
    throwDecoderError("%s: decoding these files is not available yet", mName);
}

} // namespace RawSpeed
