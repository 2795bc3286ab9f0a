#pragma once

// Our layer for the DNG reading calls the raw decoder makes: a DNG held in
// a memory stream is parsed (with the raw engine's own TIFF container
// code), its main image's tiles are decoded (lossless JPEG, lossy JPEG,
// JPEG XL) into the stage-1 image, and the stage-2 image is built from it:
// the whole active area at full resolution, linearised, black subtracted
// and scaled so that the white level becomes 65535.
//
// Everything comes from the file: counts, sizes and offsets are checked
// against the image and the stream before anything is allocated or
// written. Failures are dng_exception with an error code.

#include "rawengine/decoders/RawImage.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace RawSpeed {
class FileMap;
class TiffIFD;
} // namespace RawSpeed

using dng_error_code = int32_t;
enum : dng_error_code {
    dng_error_none = 0,
    dng_error_unknown = 100000,
    dng_error_not_yet_implemented = 100001,
    dng_error_silent = 100002,
    dng_error_user_canceled = 100003,
    dng_error_host_insufficient = 100004,
    dng_error_memory = 100005,
    dng_error_bad_format = 100006,
    dng_error_matrix_math = 100007,
    dng_error_open_file = 100008,
    dng_error_read_file = 100009,
    dng_error_write_file = 100010,
    dng_error_end_of_file = 100011,
    dng_error_file_is_damaged = 100012,
    dng_error_image_too_big_dng = 100013,
    dng_error_image_too_big_tiff = 100014,
    dng_error_unsupported_dng = 100015,
};

class dng_exception : public std::exception {
public:
    dng_exception(dng_error_code code, std::string message) : fCode(code), fMessage(std::move(message)) {}
    dng_error_code ErrorCode() const { return fCode; }
    const char *what() const noexcept override { return fMessage.c_str(); }

private:
    dng_error_code fCode;
    std::string fMessage;
};

[[noreturn]] void Throw_dng_error(dng_error_code err, const char *message = nullptr,
                                  const char *sub_message = nullptr, bool silent = false);

// a - b into *result; false (result untouched) when it overflows 32 bits.
bool SafeInt32Sub(int32_t a, int32_t b, int32_t *result);

// Bytes of one element of a TIFF field type; 0 for unknown types.
uint32_t TagTypeSize(uint32_t tagType);

enum : uint32_t { ttByte = 1, ttShort = 3, ttLong = 4, ttFloat = 11 };

struct dng_urational {
    uint32_t n = 0;
    uint32_t d = 0;
    dng_urational() = default;
    dng_urational(uint32_t nn, uint32_t dd) : n(nn), d(dd) {}
    bool NotValid() const { return d == 0; }
    double As_real64() const { return d ? double(n) / double(d) : 0.0; }
};

struct dng_rect {
    int32_t t = 0, l = 0, b = 0, r = 0;
    dng_rect() = default;
    dng_rect(int32_t tt, int32_t ll, int32_t bb, int32_t rr) : t(tt), l(ll), b(bb), r(rr) {}
    bool IsEmpty() const { return t >= b || l >= r; }
    bool NotEmpty() const { return !IsEmpty(); }
    // Throw "Overflow computing rectangle width/height" through
    // Throw_dng_error when the difference does not fit.
    uint32_t W() const;
    uint32_t H() const;
};

class dng_memory_allocator {
public:
    virtual ~dng_memory_allocator() = default;
};
extern dng_memory_allocator gDefaultDNGMemoryAllocator;

class dng_abort_sniffer;

class dng_stream {
public:
    virtual ~dng_stream() = default;
    uint64_t Length() const { return fBytes.size() > kSpare ? fBytes.size() - kSpare : 0; }
    uint64_t Position() const { return fPosition; }
    void SetReadPosition(uint64_t offset);
    // A read-only view of the stream's bytes for the TIFF reader.
    const RawSpeed::FileMap &Map();

protected:
    static constexpr size_t kSpare = 16; // zero bytes readers may fetch ahead
    std::vector<uint8_t> fBytes = std::vector<uint8_t>(kSpare, 0);
    uint64_t fPosition = 0;
    std::unique_ptr<RawSpeed::FileMap> fMap;
};

class dng_memory_stream : public dng_stream {
public:
    explicit dng_memory_stream(dng_memory_allocator &allocator, dng_abort_sniffer *sniffer = nullptr,
                               uint32_t pageSize = 64 * 1024);
    // Appends count bytes at the write position (the end).
    void Put(const void *data, uint32_t count);

private:
    uint32_t fPageSize;
};

class dng_negative;

class dng_host {
public:
    explicit dng_host(dng_memory_allocator *allocator = nullptr, dng_abort_sniffer *sniffer = nullptr);
    virtual ~dng_host() = default;
    // 0 means "no limit": the image is read at full size.
    void SetMinimumSize(uint32_t size) { fMinimumSize = size; }
    void SetPreferredSize(uint32_t size) { fPreferredSize = size; }
    void SetMaximumSize(uint32_t size) { fMaximumSize = size; }
    // Whether the caller needs the pixels (not only the metadata).
    void SetNeedsImage(bool needs) { fNeedsImage = needs; }
    bool NeedsImage() const { return fNeedsImage; }
    uint32_t MaximumSize() const { return fMaximumSize; }
    dng_negative *Make_dng_negative();

private:
    uint32_t fMinimumSize = 0;
    uint32_t fPreferredSize = 0;
    uint32_t fMaximumSize = 0;
    bool fNeedsImage = false;
};

// One image directory as the reader understood it.
struct dng_ifd {
    const RawSpeed::TiffIFD *fSource = nullptr;
    uint32_t fNewSubFileType = 0;
    uint32_t fImageWidth = 0;
    uint32_t fImageLength = 0;
    uint32_t fBitsPerSample = 0;
    uint32_t fCompression = 0;
    uint32_t fPhotometricInterpretation = 0;
    uint32_t fSamplesPerPixel = 1;
    uint32_t fPlanarConfiguration = 1;
    uint32_t fSampleFormat = 1;
    bool fUsesTiles = false;
    uint32_t fTileWidth = 0;
    uint32_t fTileLength = 0;
    std::vector<uint64_t> fTileOffsets;
    std::vector<uint64_t> fTileByteCounts;
    dng_rect fActiveArea;
    dng_urational fDefaultCropOriginH, fDefaultCropOriginV;
    dng_urational fDefaultCropSizeH, fDefaultCropSizeV;
    std::vector<uint16_t> fLinearizationTable;
    uint32_t fBlackLevelRepeatRows = 1;
    uint32_t fBlackLevelRepeatCols = 1;
    std::vector<double> fBlackLevel; // [row][col][plane]
    std::vector<double> fBlackLevelDeltaH;
    std::vector<double> fBlackLevelDeltaV;
    double fWhiteLevel[4] = {0, 0, 0, 0};
    uint32_t fCFARepeatRows = 2;
    uint32_t fCFARepeatCols = 2;
    const uint8_t *fOpcodeList1 = nullptr;
    uint32_t fOpcodeList1Size = 0;
    const uint8_t *fOpcodeList2 = nullptr;
    uint32_t fOpcodeList2Size = 0;
    // Why the directory cannot be read, or empty.
    std::string fProblem;

    uint32_t TilesAcross() const;
    uint32_t TilesDown() const;
    // Checks the tags against each other and the stream; fills fProblem.
    bool IsValid(uint64_t streamLength);
};

class dng_info {
public:
    dng_info();
    ~dng_info();
    void Parse(dng_host &host, dng_stream &stream);
    void PostParse(dng_host &host);
    // False when the main image is missing or its tags contradict.
    bool IsValidDNG();

    int32_t fMainIndex = -1;
    bool fBigEndian = false;
    std::vector<std::unique_ptr<dng_ifd>> fIFD;

private:
    std::unique_ptr<RawSpeed::TiffIFD> fRoot;
    uint64_t fStreamLength = 0;
};

struct dng_pixel_buffer {
    dng_rect fArea;
    uint32_t fPlane = 0;
    uint32_t fPlanes = 1;
    int32_t fRowStep = 0;
    int32_t fColStep = 0;
    int32_t fPlaneStep = 0;
    uint32_t fPixelType = ttShort;
    uint32_t fPixelSize = 2;
    void *fData = nullptr;
};

class dng_image {
public:
    enum edge_option { edge_none = 0, edge_zero = 1 };
    explicit dng_image(RawSpeed::RawImage pixels) : fPixels(std::move(pixels)) {}
    dng_rect Bounds() const;
    uint32_t Planes() const { return fPixels->getCpp(); }
    // Copies the part of buffer.fArea inside the bounds into the buffer's
    // memory, as its steps describe. Only 16-bit buffers.
    void Get(dng_pixel_buffer &buffer, edge_option edgeOption = edge_none, uint32_t repeatV = 1,
             uint32_t repeatH = 1) const;
    const RawSpeed::RawImage &Pixels() const { return fPixels; }

private:
    RawSpeed::RawImage fPixels;
};

class dng_negative {
public:
    virtual ~dng_negative();
    virtual void Parse(dng_host &host, dng_stream &stream, dng_info &info);
    virtual void PostParse(dng_host &host, dng_stream &stream, dng_info &info);
    virtual void ReadStage1Image(dng_host &host, dng_stream &stream, dng_info &info);
    void BuildStage2Image(dng_host &host);
    const dng_image *Stage2Image() const { return fStage2.get(); }
    const dng_image *Stage1Image() const { return fStage1.get(); }

private:
    friend class dng_host;
    dng_negative() = default;
    const dng_ifd *fIFD = nullptr;
    std::unique_ptr<dng_image> fStage1;
    std::unique_ptr<dng_image> fStage2;
};
