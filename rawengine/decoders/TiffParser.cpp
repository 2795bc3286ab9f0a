#include "rawengine/decoders/TiffParser.h"

#include "rawengine/decoders/ArwDecoder.h"
#include "rawengine/decoders/Cr2Decoder.h"
#include "rawengine/decoders/DcrDecoder.h"
#include "rawengine/decoders/DcsDecoder.h"
#include "rawengine/decoders/DngDecoder.h"
#include "rawengine/decoders/ErfDecoder.h"
#include "rawengine/decoders/FileMap.h"
#include "rawengine/decoders/KdcDecoder.h"
#include "rawengine/decoders/MefDecoder.h"
#include "rawengine/decoders/MosDecoder.h"
#include "rawengine/decoders/NefDecoder.h"
#include "rawengine/decoders/OrfDecoder.h"
#include "rawengine/decoders/PefDecoder.h"
#include "rawengine/decoders/RafDecoder.h"
#include "rawengine/decoders/RawExceptions.h"
#include "rawengine/decoders/Rw2Decoder.h"
#include "rawengine/decoders/SrwDecoder.h"
#include "rawengine/decoders/ThreefrDecoder.h"
#include "rawengine/decoders/TiffContainer.h"

#include <cstring>
#include <functional>
#include <string>

namespace RawSpeed {

TiffParser::TiffParser(const FileMap *input) : mInput(input) {}

TiffParser::~TiffParser() = default;

bool TiffParser::isTiffHeader(const uint8_t *d, uint32_t size)
{
    if (size < 4)
        return false;
    if (d[0] == 'I' && d[1] == 'I')
        return d[2] == 0x2A || d[2] == 'R' || d[2] == 'U';
    if (d[0] == 'M' && d[1] == 'M')
        return d[3] == 0x2A || d[2] == 'O';
    return false;
}

void TiffParser::parse()
{
    mRootIFD.reset();
    mRootIFD = readTiffContainer(mInput, &mLittleEndian);
}

namespace {

using Factory = std::function<std::unique_ptr<RawDecoder>(std::unique_ptr<TiffIFD>, const FileMap *,
                                                          const std::string &model)>;

template <typename D>
Factory make()
{
    return [](std::unique_ptr<TiffIFD> root, const FileMap *file, const std::string &) {
        return std::unique_ptr<RawDecoder>(new D(std::move(root), file));
    };
}

struct MakeRow {
    const char *make;
    Factory factory;
};

const std::vector<MakeRow> &makeTable()
{
    static const std::vector<MakeRow> table = [] {
        const Factory kodak = [](std::unique_ptr<TiffIFD> root, const FileMap *file, const std::string &model) {
            if (model == "DCS560C")
                return std::unique_ptr<RawDecoder>(new Cr2Decoder(std::move(root), file));
            return std::unique_ptr<RawDecoder>(new DcrDecoder(std::move(root), file));
        };
        return std::vector<MakeRow>{
            {"Canon", make<Cr2Decoder>()},
            {"FUJIFILM", make<RafDecoder>()},
            {"NIKON CORPORATION", make<NefDecoder>()},
            {"NIKON", make<NefDecoder>()},
            {"OLYMPUS CORP.", make<OrfDecoder>()},
            {"OLYMPUS IMAGING CORP.", make<OrfDecoder>()},
            {"OLYMPUS CORPORATION", make<OrfDecoder>()},
            {"OLYMPUS OPTICAL CO.,LTD", make<OrfDecoder>()},
            {"OM Digital Solutions", make<OrfDecoder>()},
            {"SONY", make<ArwDecoder>()},
            {"PENTAX Corporation", make<PefDecoder>()},
            {"RICOH IMAGING COMPANY, LTD.", make<PefDecoder>()},
            {"PENTAX", make<PefDecoder>()},
            {"Panasonic", make<Rw2Decoder>()},
            {"LEICA", make<Rw2Decoder>()},
            {"LEICA CAMERA AG", make<Rw2Decoder>()},
            {"SAMSUNG", make<SrwDecoder>()},
            {"Mamiya-OP Co.,Ltd.", make<MefDecoder>()},
            {"Kodak", kodak},
            {"KODAK", make<DcsDecoder>()},
            {"EASTMAN KODAK COMPANY", make<KdcDecoder>()},
            {"SEIKO EPSON CORP.", make<ErfDecoder>()},
            {"Hasselblad", make<ThreefrDecoder>()},
            {"Leaf", make<MosDecoder>()},
            {"Phase One A/S", make<MosDecoder>()},
        };
    }();
    return table;
}

} // namespace

std::unique_ptr<RawDecoder> TiffParser::makeDecoder()
{
    if (!mRootIFD)
        parse();
    TiffIFD *root = mRootIFD.get();

    const std::vector<TiffIFD *> dng = root->ifdsWithTag(DNGVERSION);
    if (!dng.empty()) {
        if (dng.front()->entry(DNGVERSION)->getByte(0) > 1)
            throwTiffError("DNG version too new.");
        return std::unique_ptr<RawDecoder>(new DngDecoder(std::move(mRootIFD), mInput));
    }

    for (TiffIFD *ifd : root->ifdsWithTag(MAKE)) {
        std::string make = ifd->entry(MAKE)->getString();
        trimSpaces(make);
        std::string model;
        if (ifd->hasEntry(MODEL)) {
            model = ifd->entry(MODEL)->getString();
            trimSpaces(model);
        }
        for (const MakeRow &row : makeTable())
            if (make == row.make)
                return row.factory(std::move(mRootIFD), mInput, model);
    }

    const std::vector<TiffIFD *> software = root->ifdsWithTag(SOFTWARE);
    if (!software.empty()) {
        std::string text = software.front()->entry(SOFTWARE)->getString();
        trimSpaces(text);
        if (text == "Camera Library")
            return std::unique_ptr<RawDecoder>(new MosDecoder(std::move(mRootIFD), mInput));
    }
    throwTiffError("No decoder found. Sorry.");
}

} // namespace RawSpeed
