#include "platform/qtcore/services/ZNQtNetwork.h"

// Thin stand-in: it keeps the listening state but opens no socket, and it
// probes nothing: the network counts as unreachable unless a caller says so.

ZNQtNetwork *ZNQtNetwork::sharedInstance()
{
    static ZNQtNetwork instance;
    return &instance;
}

int ZNQtNetwork::startListening()
{
    mListening = true;
    return 0;
}

int ZNQtNetwork::stopListening()
{
    mListening = false;
    return 0;
}

bool ZNQtNetwork::isListening() const
{
    return mListening;
}

bool ZNQtNetwork::isReachable() const
{
    return mReachable;
}

void ZNQtNetwork::setReachable(bool reachable)
{
    mReachable = reachable;
}
