#pragma once

// Keeps a second copy of a product from running beside the first.
//
// A running copy marks itself with a named shared-memory segment that it
// holds until it shuts down; nothing is ever written into it, only its
// existence counts. A later process that cannot create the segment hands
// its whole command line to the running copy's local server (uri "layers",
// command "instance", parameter "arg") and is told that the product runs.
// A server that closes the connection before it answers (one flooded with
// connections does so) is asked again for a few seconds; a copy that does
// not answer at all still counts as running.
//
// The segment's key file sits in the user's runtime folder, beside the
// server's endpoint file, so two users of one machine never block each
// other. A segment outlives a copy that crashed. It is taken over when the
// product's server does not answer a ping and no live process is attached
// to it any more; a copy that is still starting (attached, but not yet
// serving) keeps it.

#include "platform/corefoundation/CFBase.h"

#include <QtCore/QString>

#include <map>
#include <memory>

class QSharedMemory;

class ISingleInstance
{
public:
    virtual ~ISingleInstance() = default;
    // Whether a process of the product runs already; arguments (may be
    // null) are handed to it when one does. releaseWhenFree: when none
    // runs, give the segment this check created back at once, so that this
    // process does not keep that product from starting later.
    virtual bool isRunning(CFStringRef productName, CFArrayRef arguments, bool releaseWhenFree) = 0;
};

class ELSingleInstance : public ISingleInstance
{
public:
    // checkByMessage: ask the product's server instead of using the segment:
    // the product runs when the server answers the hand-over with content.
    explicit ELSingleInstance(bool checkByMessage = false);
    // Gives back every segment held, which frees it for the next copy.
    ~ELSingleInstance() override;

    ELSingleInstance(const ELSingleInstance &) = delete;
    ELSingleInstance &operator=(const ELSingleInstance &) = delete;

    // An unknown or null product name answers false.
    bool isRunning(CFStringRef productName, CFArrayRef arguments, bool releaseWhenFree) override;

    // Whether this object holds the product's segment now.
    bool holdsSegment(CFStringRef productName) const;

    // What became of the hand-over of the last isRunning call: not tried
    // (no other copy runs), delivered to the running copy's server, or not
    // answered (no server yet, or one that stayed busy while it was tried
    // again for a few seconds).
    enum class HandOver { NotTried, Delivered, NotAnswered };
    HandOver lastHandOver() const { return m_lastHandOver; }

    // "corvel.<product name>.<product version>"; empty for a product the
    // registry does not know.
    static QString segmentKey(CFStringRef productName);
    // The file the segment's system key is made from: segmentKey() in the
    // user's runtime folder. Empty for an unknown product.
    static QString segmentKeyFile(CFStringRef productName);

private:
    struct Entry {
        QString name;                                // the product name as text
        QString keyFile;                             // segmentKeyFile() of the name
        std::unique_ptr<QSharedMemory> sharedMemory; // the segment, while held
    };

    Entry *entryFor(CFStringRef productName);
    // The segment, newly made and held; null when it exists already.
    static std::unique_ptr<QSharedMemory> createSegment(const Entry &entry);
    // Frees the segment when no live process is attached, then makes it.
    static std::unique_ptr<QSharedMemory> takeOverAbandonedSegment(const Entry &entry);

    // One entry per product name ever asked about.
    std::map<QString, std::unique_ptr<Entry>> m_entries;
    bool m_checkByMessage = false;
    HandOver m_lastHandOver = HandOver::NotTried;
};
