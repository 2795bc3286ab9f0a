#pragma once

// What the programs that play the filter plug-in share (the bridge and
// round-trip tests, the hand-run peer, the tile benchmark): host documents
// built the way the plug-in builds them, the plug-in's reader loop, and its
// answers from a host document.

#include "platform/core/ZNHttpMessage.h"
#include "platform/core/ZNImage.h"
#include "platform/core/ZNSocket.h"
#include "platform/core/ZNStream.h"
#include "platform/document/ZNDocHost.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace bridgetest {

// --- Host documents ------------------------------------------------------------

struct DocShape {
    int mode = 11;  // 3: 8-bit RGB, 11: 16-bit RGB
    ZNRect bounds{0, 0, 0, 0};
    int32_t inTileWidth = 128, inTileHeight = 96;
    int32_t outTileWidth = 100, outTileHeight = 64;
    int options = 0;
};

struct LayerShape {
    const char *name = nullptr;  // null: no name
    uint32_t psID = 0;
    ZNRect bounds{0, 0, 0, 0};
    int depth = 16;
    bool transparency = true;
    bool mask = false;
    int32_t channelTile = 64;
};

// A host document without layers.
ZNDocRef createDoc(const DocShape &shape);
// Makes target the document's target layer and gives it the sRGB profile.
void finishDoc(ZNDocRef doc, ZNLayerRef target);
CFMutableArrayRef makeChannels(const ZNRect &bounds, int kind, int count, int firstIndex, int psType, int depth = 16,
                               int32_t channelTile = 64);
// Three colour channels, a transparency channel and a mask as asked; the
// layer's image (and its mask's) made, all zero. The document holds the
// layer.
ZNLayerRef addLayer(ZNDocRef doc, const LayerShape &shape);
// A 16-bit layer with transparency, its pixels (and its mask's) drawn from
// random, or zero without it.
ZNLayerRef addLayer(ZNDocRef doc, const char *name, uint32_t psID, const ZNRect &bounds, bool mask,
                    std::mt19937 *random);

void fill(ZNImageRef image, std::mt19937 *random);
std::vector<uint8_t> pixels(ZNImageRef image);

// The bridge tests' document: 16 bits, two layers (the lower one with a
// mask), odd tile sizes so that edge tiles are clipped, pixels from a fixed
// seed when filled, zero otherwise (the image a write-back goes into).
ZNDocRef buildHostDoc(bool filled, int width = 300, int height = 170);

// --- The plug-in's side ----------------------------------------------------------

// Fills response for request; false to stop after this answer.
using Answer = std::function<bool(const QByteArray &cmd, ZNHttpMessageRef request, ZNHttpMessageRef response)>;

// The plug-in's reader loop: reads a request, answers it on the same
// stream. 0 once an answer said stop, else the read or write error that
// ended it.
int serveRequests(ZNStreamRef stream, const Answer &answer);

// Sets info as the response's content and releases it.
void replyInfo(ZNHttpMessageRef response, CFDictionaryRef info);

// "get_image_tile" (get) from image or "set_image_tile" into it; a failure
// goes back as "result".
void answerTile(ZNImageRef image, bool get, ZNHttpMessageRef request, ZNHttpMessageRef response);

// A request as one line: the command, and what transactions ("type
// item-type layer"), tiles ("x,y wxh") and new layers (the name) name.
QString describeRequest(const QByteArray &cmd, ZNHttpMessageRef request);

// Answers from a host document: "get_image_info", "get_color_profile",
// "begin_image_transaction" (reads from doc, writes into back; a layer the
// application made lands in the target's place; 1006 when there is no such
// image), "get_image_tile" and "set_image_tile" on that transaction's image.
class DocAnswers
{
public:
    DocAnswers() = default;
    DocAnswers(ZNDocRef doc, ZNDocRef back)
        : doc(doc)
        , back(back)
    {
    }

    ZNDocRef doc = nullptr;
    ZNDocRef back = nullptr;

    // false for any other command (the response untouched).
    bool answer(const QByteArray &cmd, ZNHttpMessageRef request, ZNHttpMessageRef response);

private:
    ZNImageRef mImage = nullptr;
};

// A plug-in played in this process over real loopback: a thread accepts one
// connection and serves it through answer; stream() is the application's end
// (send and receive time-outs of timeoutSeconds). An owner whose answer uses
// its own members declares the peer after them and stops it first.
class LoopbackPeer
{
public:
    LoopbackPeer(int timeoutSeconds, Answer answer);
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer &) = delete;
    LoopbackPeer &operator=(const LoopbackPeer &) = delete;

    // Whether the application's end connected.
    bool connected() const { return mConnected; }
    ZNStreamRef stream() const { return mStream; }
    // Closes the application's end and waits for the reader; again: nothing.
    void stop();

private:
    Answer mAnswer;
    ZNSocketRef mListener = nullptr;
    ZNStreamRef mStream = nullptr;
    std::thread mThread;
    bool mConnected = false;
    bool mClosed = false;
};

} // namespace bridgetest
