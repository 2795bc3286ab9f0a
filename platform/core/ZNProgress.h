#pragma once

// Progress of long work: a title, a run of numbered stages (each with a
// name, a count and a value), a cancel flag, and callbacks that hear of
// every change. The thread that does the work advances the progress; any
// thread may read it, cancel it, or add and remove callbacks. Reference
// counted (atomically).
//
// Callbacks run on the thread that caused the change, never under the
// progress's own lock, so they may read the progress (and cancel it). A
// callback that is being removed may still be running on another thread:
// the remove functions return only once no call of it is running, unless
// they are called from inside that very callback.
//
// Results: 0; 1007 when the progress is cancelled (the advancing functions
// report it so that the work stops); 1005 for a null handle or callback.

#include "platform/core/ZNProgressRef.h"
#include "platform/corefoundation/CFBase.h"

#include <QtCore/QString>

// What a progress callback is told.
enum ZNProgressCmdType : int {
    kZNProgressCmdBeginRun = 0,     // a run begins; the stage names are known
    kZNProgressCmdBeginStage = 1,
    kZNProgressCmdUpdateStage = 2,  // the current stage's value changed
    kZNProgressCmdEndStage = 3,
    kZNProgressCmdEndRun = 4,
};

// Returns 0 (other values are ignored).
typedef int (*ZNProgressCB)(ZNProgressRef progress, ZNProgressCmdType command, void *refCon);
// Told of each change of the cancel flag, with the new value.
typedef void (*ZNProgressCancelCB)(ZNProgressRef progress, void *refCon, bool cancelled);

ZNProgressRef ZNProgressCreate();
ZNProgressRef ZNProgressRetain(ZNProgressRef progress);
void ZNProgressRelease(ZNProgressRef progress);

int ZNProgressSetTitle(ZNProgressRef progress, CFStringRef title);
int ZNProgressSetTitle(ZNProgressRef progress, const QString &title);
// Empty for a null handle or when no title was set.
QString ZNProgressGetTitle(ZNProgressRef progress);

// The advancing functions below change the progress and tell the callbacks
// even when it is cancelled (a display still hears the run end); their
// result is the cancel flag as it stands after the callbacks ran, so that a
// callback that cancels stops the work at once.

// Tells the callbacks a command: kZNProgressCmdBeginRun starts a run (stage
// 0, value 0, count 0, no stage begun yet), kZNProgressCmdEndRun ends it; the
// stage commands are passed on with the stage as the setters left it. 1005
// for a command outside the enumeration; 1007 once cancelled.
int ZNProgressDoProgress(ZNProgressRef progress, int command);
// Begins stage number stage (1005 when negative) with its name and count
// (the value that means done; 0 when unknown); the value starts at 0. An
// empty or null name takes the stage's entry of the stage names, if any.
// 1007 once cancelled.
int ZNProgressDoProgressBeginStage(ZNProgressRef progress, int stage, CFStringRef name, int count);
int ZNProgressDoProgressBeginStage(ZNProgressRef progress, int stage, const QString &name, int count);
// The next stage after the current one; stage 0 when no stage of the run
// has begun yet.
int ZNProgressDoProgressBeginNextStage(ZNProgressRef progress, CFStringRef name, int count);
int ZNProgressDoProgressBeginNextStage(ZNProgressRef progress, const QString &name, int count);
// Sets the current stage's value and tells the callbacks; 1007 once
// cancelled, so that the work stops.
int ZNProgressDoProgressUpdateStage(ZNProgressRef progress, int value);
// Tells the callbacks that the current stage ends; the stage keeps its
// number, value and count (the next stage follows it).
int ZNProgressDoProgressEndStage(ZNProgressRef progress);

// Setting without telling the callbacks (the next update carries them).
int ZNProgressSetStageCount(ZNProgressRef progress, int count);
int ZNProgressSetStageValue(ZNProgressRef progress, int value);
int ZNProgressSetStageName(ZNProgressRef progress, CFStringRef name);
int ZNProgressSetStageName(ZNProgressRef progress, const QString &name);
// The names of all stages of a run; their number becomes the stage total.
// Null clears them (the total becomes 0); values other than strings count
// as stages without a name.
int ZNProgressSetStageNames(ZNProgressRef progress, CFArrayRef names);

int ZNProgressGetStage(ZNProgressRef progress);
int ZNProgressGetStages(ZNProgressRef progress);
int ZNProgressGetStageValue(ZNProgressRef progress);
int ZNProgressGetStageCount(ZNProgressRef progress);
// Empty when the current stage has no name.
QString ZNProgressGetStageName(ZNProgressRef progress);
// A new array of the stage names (CFStrings), or null when none were set.
CFArrayRef ZNProgressCopyStageNames(ZNProgressRef progress);
// The current stage's share done, 0 to 1 (0 while the count is unknown).
double ZNProgressGetFraction(ZNProgressRef progress);

// Cancelling is sticky until set back; the cancel callbacks hear of each
// change, once, on the thread that made it (setting the value the flag
// already has is no change). Changes made at the same time on different
// threads may be heard in either order.
int ZNProgressSetCancel(ZNProgressRef progress, bool cancel);
bool ZNProgressGetCancel(ZNProgressRef progress);

// The same callback and refCon may be added once; adding it again changes
// nothing, and removing one that is not there changes nothing either. A
// cancel callback added to a cancelled progress is told at once. A removed
// callback is never called again once its remove function has returned.
// A callback that removes another one which is running on a different
// thread waits for it; two that do so to each other wait for ever.
int ZNProgressAddCB(ZNProgressRef progress, ZNProgressCB callback, void *refCon);
int ZNProgressRemoveCB(ZNProgressRef progress, ZNProgressCB callback, void *refCon);
int ZNProgressAddCancelCB(ZNProgressRef progress, ZNProgressCancelCB callback, void *refCon);
int ZNProgressRemoveCancelCB(ZNProgressRef progress, ZNProgressCancelCB callback, void *refCon);
