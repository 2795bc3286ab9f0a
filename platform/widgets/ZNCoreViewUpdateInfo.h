#pragma once

// A request that a view show its content again, as the editor makes it
// after stack changes, and the two neighbouring requests: a new image for
// the navigator and the re-application of a view's own scale.
//
// The record is a value; the request only asks the view controller for a
// new render (requests of one pass of the event loop become one render).
// A completion runs once, on the GUI thread, when the next image of the
// controller has been shown, with the visible region in image pixels.

#include <QtCore/QRectF>

#include <cstdint>
#include <functional>

class ZNCoreViewController;

struct ZNCoreViewUpdateInfo
{
    // -1: everything derived from the stack is shown anew (maps
    // included); 0: the stack's pixels.
    int scope = 0;
    // The view is drawn again even when the image did not change.
    bool redraw = false;
    float quality = 0.5f;
    int passes = 1;
    // A caller's mark, handed back to the completions.
    uint32_t tag = 0;
    std::function<void(const QRectF &regionRI, uint32_t tag)> completion;
    std::function<void(const QRectF &regionRI, uint32_t tag)> secondCompletion;
};

namespace ZNCoreViewUpdate {

enum class Request { Update, NewImage, ReapplyScale };

// Null controllers are ignored.
void request(ZNCoreViewController *controller, const ZNCoreViewUpdateInfo &info);
// The navigator's way of asking for a new image of the photo it shows.
void requestNewImage(ZNCoreViewController *controller);
// The controller sets its current magnification again (a fitted view and
// one being zoomed are left as they are) and asks for a new image.
void reapplyScale(ZNCoreViewController *controller);

// Sees every request before it is made (tests); null removes it.
using Observer = std::function<void(Request kind, ZNCoreViewController *controller, const ZNCoreViewUpdateInfo *info)>;
void setObserver(Observer observer);

} // namespace ZNCoreViewUpdate
