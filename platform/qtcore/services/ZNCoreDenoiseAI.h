#pragma once

// The AI noise reduction's pixel side, shared by the stack controller, its
// configuration operations and jobs, and the render filter.
//
// The candidate is what the model makes of the photo's original base
// pixels (100 %, as stored, not turned upright): tiles of kTileSize pixels
// on a grid laid when the candidate is started (through the corner of the
// view that asked first, so that the view's tiles hold no more than it
// shows; the base's origin otherwise), computed on demand (the tiles a
// view shows while the run is adjusted, all of them when it is applied)
// and never changed once made. A Candidate is an immutable snapshot of the
// tiles known for one key (models and style); adding tiles makes a new
// snapshot that shares the old tiles, so renders and jobs may hold one
// while the controller moves on.
//
// The amounts (luminance, colour, deblur, sharpening) are applied when the
// candidate is blended with the original: at render time while adjusting,
// into the base pixels when applied. Changing them never runs the model.
//
// Applied candidates are kept on disk as 16-bit TIFF files under
// <cache folder>/<document id>/ (names made from our own numbers only); a
// file that is missing or does not read back whole is recomputed.

#include "platform/core/ZNGeometry.h"
#include "platform/qtcore/services/ZNCoreDenoiseAIFwd.h"
#include "platform/qtcore/services/ZNCoreMLEngines.h"
#include "platform/qtcore/services/render/ZNCoreStackMips.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"

#include <QtCore/QString>

#include <opencv2/core.hpp>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

struct ZNImage;
typedef ZNImage *ZNImageRef;
class ZNCoreMLInferenceService;
class ZNCoreStackBundleDenoiseAI;

namespace ZNCoreDenoiseAI {

// Small enough that a view's far sides round up by little (a view's tiles
// are computed whole), large enough that the per-tile work stays small.
constexpr int kTileSize = 64;
// Context computed around every run of tiles and thrown away, so that tiles
// made by different runs meet without a seam.
constexpr int kMargin = 32;
// The most tiles a run gives the model along either side: the filter works
// on up to 2048 pixels square in one piece and cuts anything larger into
// pieces of its own with wide overlaps (and threads idling at the end of
// each piece), so runs are cut first, with only kMargin around each.
constexpr int kMaxRunTiles = (2048 - 2 * kMargin) / kTileSize;
// The largest region a preview computes at once (a view that shows the
// whole photo previews its centre; Apply does the rest).
constexpr int kMaxPreviewWidth = 2560;
constexpr int kMaxPreviewHeight = 1600;

// Which result a candidate holds.
struct Key {
    int denoiseID = 0;
    int deblurID = 0;
    int style = 0;
    bool valid() const { return denoiseID != 0 || deblurID != 0; }
    friend bool operator==(const Key &a, const Key &b)
    {
        return a.denoiseID == b.denoiseID && a.deblurID == b.deblurID && a.style == b.style;
    }
    friend bool operator!=(const Key &a, const Key &b) { return !(a == b); }
};

struct Amounts {
    float luma = 0.5f;
    float chroma = 0.5f;
    float deblur = 0.0f;
    float sharpen = 0.0f;
    friend bool operator==(const Amounts &a, const Amounts &b)
    {
        return a.luma == b.luma && a.chroma == b.chroma && a.deblur == b.deblur && a.sharpen == b.sharpen;
    }
};

Key keyOf(const ZNCoreStackBundleDenoiseAI *bundle);
Amounts amountsOf(const ZNCoreStackBundleDenoiseAI *bundle);


// An immutable set of candidate tiles for one key over one base rectangle.
class Candidate
{
public:
    // The grid passes through (gridX, gridY) (any point; the image's
    // origin when left out).
    Candidate(const Key &key, const ZNRect &imageRect);
    Candidate(const Key &key, const ZNRect &imageRect, int gridX, int gridY);

    const Key &key() const { return mKey; }
    ZNRect imageRect() const { return mImageRect; }
    int columns() const { return mColumns; }
    int rows() const { return mRows; }
    int tileCount() const { return mColumns * mRows; }
    // Whether other's tile indexes name the same rectangles as this one's.
    bool sameGrid(const Candidate &other) const
    {
        return mImageRect == other.mImageRect && mOffsetX == other.mOffsetX && mOffsetY == other.mOffsetY;
    }
    ZNRect tileRect(int index) const;
    // The row of tiles that holds the image's row y (0 at the image's top).
    int rowOf(int y) const { return (y + mOffsetY) / kTileSize; }
    bool has(int index) const;
    int presentCount() const { return mPresent; }
    bool complete() const { return mPresent == tileCount(); }
    // Distinguishes snapshots (every new one gets a new number).
    quint64 serial() const { return mSerial; }

    // The tile indexes whose rectangles meet rect (clipped to the image).
    std::vector<int> tilesCovering(const ZNRect &rect) const;
    std::vector<int> missingTiles(const ZNRect &rect) const;
    // The union of the present tiles' rectangles.
    ZNRect coveredBounds() const;

    Tile denoised(int index) const;
    Tile deblurred(int index) const;

    // A new snapshot with these tiles added (index -> denoised, deblurred;
    // deblurred may be null without a deblur model).
    std::shared_ptr<const Candidate> withTiles(const std::map<int, std::pair<Tile, Tile>> &tiles) const;

private:
    Key mKey;
    ZNRect mImageRect;
    // How far the first column and row of tiles begin before the image
    // (0 .. kTileSize - 1).
    int mOffsetX = 0;
    int mOffsetY = 0;
    int mColumns = 0;
    int mRows = 0;
    int mPresent = 0;
    quint64 mSerial = 0;
    std::vector<Tile> mDenoised;
    std::vector<Tile> mDeblurred;
};

// --- Services -------------------------------------------------------------

// The inference service the runs use (not owned); null: the shared one.
void setInferenceService(ZNCoreMLInferenceService *service);
ZNCoreMLInferenceService *inferenceService();

// Where applied candidates are kept; empty: "denoise" in the user's cache
// folder.
void setCacheFolder(const QString &folder);
QString cacheFolder();
// <cache folder>/<documentID>/ for an id made by newDocumentID (anything
// else gives an empty path: the file is then neither read nor written).
QString candidateFolder(const QString &documentID);
QString candidatePath(const QString &documentID, const Key &key);
QString newDocumentID();

// Inference runs handed to the service since the start (each covers one
// rectangle of tiles), and the tiles they made.
quint64 providerCalls();
quint64 tilesComputed();

// --- Pixels ---------------------------------------------------------------

// An image's pixels over rect (inside its bounds) as float RGB 0..1 (8, 16
// or 32-bit float, RGB or RGBA; alpha left out).
cv::Mat readFloatRGB(ZNImageRef image, const ZNRect &rect);
// Noise levels estimated from the middle of the image (2x2 blocks sampled
// over at most 2048 pixels square).
ZNCoreMLNoiseProfile estimateNoise(ZNImageRef image);

// What a run works on: the original pixels (retained), the noise estimate
// and the key. Made on the GUI thread, read anywhere.
struct RunInput {
    RunInput() = default;
    RunInput(const RunInput &) = delete;
    RunInput &operator=(const RunInput &) = delete;
    ~RunInput();
    ZNImageRef original = nullptr;
    ZNCoreMLNoiseProfile noise;
    Key key;
    QString documentID;
};
using RunInputRef = std::shared_ptr<const RunInput>;

using CancelFn = std::function<bool()>;
using TileStepFn = std::function<void(int done)>;   // tiles finished so far

// Computes the tiles (of candidate's geometry) through the inference
// service: runs of neighbouring tiles go through as one rectangle with
// kMargin of context. 0 and the tiles, 1007 cancelled, or the service's
// code (1016 no model, 1059 a model that is not installed...).
int computeTiles(const RunInput &input, const Candidate &geometry, const std::vector<int> &tiles,
                 const CancelFn &cancelled, const TileStepFn &step, std::map<int, std::pair<Tile, Tile>> &out);

// The blended result minus the original over rect (inside the image),
// CV_32FC3; zero where the candidate has no tile.
cv::Mat blendDelta(ZNImageRef original, const Candidate &candidate, const ZNRect &rect, const Amounts &amounts,
                   double noiseSigma);
// A new 16-bit base (same bounds, planes and transparency as original)
// holding original blended with the complete candidate. 0, 1005 an
// incomplete candidate, 1007 cancelled, 1003 out of memory.
int bakeBase(ZNImageRef original, const Candidate &candidate, const Amounts &amounts, double noiseSigma,
             const CancelFn &cancelled, ZNImageRef *outBase);

// The residual noise the micro-sharpening leaves alone (0..1 scale).
double residualSigma(const ZNCoreMLNoiseProfile &noise);

// Candidate files: every tile of a complete candidate as one 16-bit RGB
// TIFF. readCandidate gives null when the file is missing, unreadable, or
// not of the candidate's size (the caller recomputes then).
int writeCandidate(const Candidate &candidate, const QString &path);
CandidateRef readCandidate(const Key &key, const ZNRect &imageRect, const QString &path);

// The "denoise_ai"/"dump_output" switch: tiles are written to the debug
// folder as they are made.
bool dumpOutput();

} // namespace ZNCoreDenoiseAI

// Base pixels with an applied noise reduction baked in. They remember the
// original pixels (as their own mips) and what was applied, so that every
// stack that shares them (copies, a document reloaded from its archive)
// knows the original, never applies the reduction twice, and finds the
// candidate again.
class ZNCoreDenoiseMips : public ZNCoreStackMips
{
public:
    ZNCoreDenoiseMips(ZNImageRef baked, ZNCoreStackMips *original, const ZNCoreDenoiseAI::Key &key,
                      const ZNCoreDenoiseAI::Amounts &amounts, ZNCoreDenoiseAI::CandidateRef candidate,
                      const QString &documentID);
    ZNCoreStackMips *originalMips() const { return mOriginal.get(); }
    const ZNCoreDenoiseAI::Key &key() const { return mKey; }
    const ZNCoreDenoiseAI::Amounts &amounts() const { return mAmounts; }
    ZNCoreDenoiseAI::CandidateRef candidate() const { return mCandidate; }
    QString documentID() const { return mDocumentID; }

private:
    ZNRef<ZNCoreStackMips> mOriginal;
    ZNCoreDenoiseAI::Key mKey;
    ZNCoreDenoiseAI::Amounts mAmounts;
    ZNCoreDenoiseAI::CandidateRef mCandidate;
    QString mDocumentID;
};
