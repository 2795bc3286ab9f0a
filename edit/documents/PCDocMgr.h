#pragma once

// The edit module's table of opened documents and the messages that tell
// the module object a load has ended. Loading joins it with the document
// items and their load jobs; until then nothing loads in the background
// and docReady is never emitted.

#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtCore/QMetaType>
#include <QtCore/QObject>

class TYLHost;

// The end of one document load.
struct PCDocMsg
{
    int result = 0;
    ZNExploreKey key;
    bool resetSettings = false;
    qint64 loadStart = 0;
};
Q_DECLARE_METATYPE(PCDocMsg)

class PCDocMgr : public QObject
{
    Q_OBJECT
public:
    explicit PCDocMgr(QObject *parent = nullptr);

    // Takes the host whose task manager runs the loads. 0.
    int initialize(TYLHost *host);
    // Cancels the loads and forgets the documents and the host.
    void shutdown();
    bool isInitialized() const { return mHost != nullptr; }
    bool isLoading(const ZNExploreKey &key) const;
    void cancelLoads() {}

signals:
    void docReady(PCDocMsg inMsg);

private:
    TYLHost *mHost = nullptr;
};
