#pragma once

// Loads a list of photos (or documents the caller holds) into editor
// document controllers on a thread of its own while the GUI thread runs a
// modal "Loading Images" progress, then, back on the GUI thread, tells the
// user what failed or asks about what it cannot keep, and hands back one
// info per photo that remains. Used once: add, loadWithProgress, delete.
//
// The progress's cancel reaches each builder through a cancel hook that is
// removed before the builder can go away, whatever the outcome.

#include "platform/core/CBaseCore.h"
#include "platform/core/ZNProgress.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/document/ZNDoc.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QThread>

#include <atomic>
#include <functional>
#include <memory>

class ELStackDocBuilder;
class IZNHostConfig;
class PCStackDocCtrlr;
class QWidget;
class ZNCoreStackDocBuilder;
class ZNPhotoLocation;

// One photo or document of a load and what became of it. Members are
// retained; a copy of an info shares them.
class PCDocLoadInfo : public CBaseCore
{
public:
    PCDocLoadInfo() = default;
    ~PCDocLoadInfo() override;

    int loadResult = 0;   // loading the photo into the builder
    int buildResult = 0;  // creating the document controller
    std::shared_ptr<ZNCoreStackDocBuilder> builder;
    bool unsupportedColorMode = false;  // not 8- or 16-bit RGB
    bool partiallyLoaded = false;       // only part of a layered file could be read

    PCStackDocCtrlr *docCtrlr() const { return mDocCtrlr; }
    void setDocCtrlr(PCStackDocCtrlr *docCtrlr);
    ZNDocRef doc() const { return mDoc; }
    void setDoc(ZNDocRef doc);
    ZNPhotoLocation *location() const { return mLocation; }
    void setLocation(ZNPhotoLocation *location);
    // What the messages name: the location's path, else the document's.
    QString displayPath() const;

private:
    PCStackDocCtrlr *mDocCtrlr = nullptr;
    ZNDocRef mDoc = nullptr;
    ZNPhotoLocation *mLocation = nullptr;
};
using PCDocLoadInfoRef = ZNRef<PCDocLoadInfo>;

class PCDocLoader : public QThread
{
    Q_OBJECT
public:
    // Makes the builder of each location (tests hand in fakes).
    using BuilderFactory = std::function<std::shared_ptr<ELStackDocBuilder>()>;

    PCDocLoader();
    ~PCDocLoader() override;

    // The product title shown on the messages comes from it (may be null).
    void setHostConfig(const IZNHostConfig *hostConfig) { mHostConfig = hostConfig; }
    void setBuilderFactory(BuilderFactory factory) { mBuilderFactory = std::move(factory); }

    int addLocation(ZNPhotoLocation *location);
    // A document in hand with its settings archive (may be null): mode is
    // the host's load mode; optionB and optionC are the builder's options
    // of the same names; hushline marks the noise-reduction product.
    int addDoc(ZNDocRef doc, CFDataRef settings, int mode, bool optionB, bool optionC, bool hushline);
    int infoCount() const { return int(mInfos.size()); }

    // Runs the load behind the progress over parent, handles each photo's
    // outcome and moves the remaining infos into out (emptied on cancel).
    // Always 0: single photos fail on their own.
    int loadWithProgress(QWidget *parent, bool lensCorrection, QList<PCDocLoadInfoRef> &out);

    bool wasCancelled() const { return mCancelled.load(); }
    // The progress of the last run (the builders' cancels hang on it while
    // they load); null before the first run.
    ZNProgressRef progress() const { return mProgress; }

protected:
    void run() override;

private:
    void runThread(QWidget *parent);
    void loadLocations();
    void buildFromBuilders();
    void beginRun(const QString &firstName);
    void nextStage(const QString &name);
    QString productTitle() const;
    static int forwardProgressCB(ZNProgressRef progress, ZNProgressCmdType command, void *refCon);
    static void cancelBuilderCB(ZNProgressRef progress, void *refCon, bool cancelled);

    const IZNHostConfig *mHostConfig = nullptr;
    BuilderFactory mBuilderFactory;
    QList<PCDocLoadInfoRef> mInfos;
    int mProgressId = 0;
    ZNProgressRef mProgress = nullptr;
    bool mLocationMode = true;
    std::atomic<bool> mCancelled{false};
    bool mLensCorrection = false;
    int mDocsAdded = 0;
};
