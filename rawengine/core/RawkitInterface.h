#pragma once

// The conventions that every entry point of the engine's C interface
// follows, written once:
//
// - Results are int codes, 0 for success. A failure is logged where it
//   arises as an event of the source file "Rawkit" (RAWKIT_LOGGED); 1007,
//   the user's cancel, is never logged.
// - An entry point that takes a progress owns one cancel flag for the call
//   (RawkitCallProgress): the progress's cancel callback sets it, every
//   engine object of the call reads it through its cancel pointer, nobody
//   clears it. A stage title is the localised English text; a non-zero
//   result of beginning or updating a stage ends the call with that result,
//   unlogged.
// - No C++ exception leaves the interface (rawkitGuarded).

#include "platform/core/ZNImage.h"
#include "platform/core/ZNProgressRef.h"
#include "platform/corefoundation/CFBase.h"

#include <QtCore/QString>

#include <cstdint>
#include <exception>
#include <new>

namespace rawkit {

enum : int {
    kErrAllocation = 1002,
    kErrLoad = 1003,
    kErrNot8Bit = 1004,
    kErrArgument = 1005,
    kErrCopy = 1006,
    kErrCancelled = 1007,
    kErrMissing = 1026,
    kErrDimensions = 1029,
    kErrNoPath = 1034,
    kErrNotRGB = 1052,
    kErrBuild = 1060,
    kErrProfile = 1062,
    kErrUndecodable = 1068,
};

// Logs code as "Event <code> (Rawkit:<line>)" unless it is 0 or 1007;
// returns it.
int logged(int code, int line);

} // namespace rawkit

#define RAWKIT_LOGGED(code) rawkit::logged((code), __LINE__)

// The text of a string in Unicode form C (composed); empty for null.
QString stringFromCFString(CFStringRef text);

// A progress cancel callback: sets the flag at userData (a bool) when
// cancelled is true; never clears it.
void cancelFlagCallback(ZNProgressRef progress, void *userData, bool cancelled);

// Copies an 8-bit image into a new interleaved buffer (malloc; the caller
// frees it with free(), also after a failure): layout 2 (RGB, row length
// 3 x width) or, for an image with transparency, layout 1 (RGBA, 4 x
// width). 1004 for another depth (nothing allocated), 1002 when the buffer
// cannot be allocated, or the image read's own code.
int readImage8(ZNImageRef image, uint8_t **outBuffer, int64_t *outRowBytes, int *outLayout);

// A new 8-bit RGBA image (four planes, transparency) from an interleaved
// RGBA buffer of height rows rowBytes apart; *outImage is null after a
// failure (1005 for a missing buffer or rows shorter than 4 x width).
int createImage8(const uint8_t *buffer, int64_t rowBytes, int width, int height, ZNImageRef *outImage);

// The progress side of one call: registers cancelFlagCallback with the
// call's flag on construction and removes it in finish() or, at the latest,
// on destruction. A null progress makes every operation a no-op.
class RawkitCallProgress
{
public:
    explicit RawkitCallProgress(ZNProgressRef progress);
    ~RawkitCallProgress();
    RawkitCallProgress(const RawkitCallProgress &) = delete;
    RawkitCallProgress &operator=(const RawkitCallProgress &) = delete;

    // The call's flag, for the cancel pointers of the call's objects.
    bool *cancelFlag() { return &mCancelFlag; }
    bool cancelRequested() const;
    // 0, or the progress's result (the caller returns it unlogged).
    int beginStage(int stage, const char *englishTitle);
    int updateStage();
    // Whether the progress itself was cancelled.
    bool progressCancelled() const;
    void finish();

private:
    ZNProgressRef mProgress;
    bool mRegistered = false;
    bool mCancelFlag = false;
};

// Runs work (which returns an int code) so that no exception leaves it: an
// allocation failure becomes 1002, any other exception 1003 (logged).
template <typename Work>
int rawkitGuarded(int line, Work &&work) noexcept
{
    try {
        return work();
    } catch (const std::bad_alloc &) {
        return rawkit::logged(rawkit::kErrAllocation, line);
    } catch (...) {
        return rawkit::logged(rawkit::kErrLoad, line);
    }
}
