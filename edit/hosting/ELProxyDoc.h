#pragma once

// Moves a host editor's document between the filter plug-in and the
// application for the host round trip: loads it from the plug-in (on a
// thread of its own under the shared modal progress, or at once when a
// progress already runs) and writes the edited result back. One object
// serves one load or one write-back; its owner deletes it later on the
// event loop.

#include "platform/document/ZNDoc.h"
#include "platform/core/ZNProgressRef.h"

#include <QtCore/QString>
#include <QtCore/QThread>

#include <cstdint>

class CProxyPluginAPI;

// Host ids of the run information: four characters, the first in the most
// significant byte.
constexpr int32_t kELHostAffinityPhoto = 0x41666650;  // 'AffP'
constexpr int32_t kELHostPaintShopPro = 0x50535039;   // 'PSP9'
constexpr int32_t kELHostApplePhotos = 0x4f415068;    // 'OAPh'

class ELProxyDoc : public QThread
{
    Q_OBJECT
public:
    // Retains the client for the object's life.
    ELProxyDoc(CProxyPluginAPI *client, int32_t hostID);
    ~ELProxyDoc() override;

    // Loads the host document; 0 with *outDoc (one reference for the
    // caller), else the error and no document.
    int load(ZNDocRef *outDoc);
    // The target layer back to the host ('OAPh': as JPEG data).
    int writeBack(ZNDocRef doc, bool toNewLayer);

    // The file an 'OAPh' load wrote to build the document from; empty when
    // none (a JPEG is built from memory). The round trip deletes it.
    QString writtenFilePath() const { return mWrittenFile; }

    // The folder files of the host round trip are written into: the
    // program's own, under the system's temporary location.
    static QString tempFolder();
    // The name of the log's decoder kinds (1 to 4; others "Default").
    static const char *decoderName(int kind);

protected:
    void run() override;

private:
    int loadNow(ZNProgressRef progress);
    int loadFromFileData(const QString &filePath, CFDataRef bytes, ZNProgressRef progress);

    CProxyPluginAPI *mClient = nullptr;
    int32_t mHostID = 0;
    ZNDocRef mDoc = nullptr;
    int mResult = 0;
    QString mWrittenFile;
    // An 8-bit host document is edited at 16 bits.
    bool mLoad16Bits = true;
};
