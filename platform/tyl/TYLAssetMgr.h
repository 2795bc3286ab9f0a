#pragma once

// The application's asset manager as modules see it: the shared collections
// of extras (textures, skies, sun flares, borders, double exposures,
// watermarks, brushes), each made on first request and handed out with a
// reference that the caller gives back through the matching release; the
// manager dialog; and the signals that tell panes the extras changed.
//
// Three sections, as in TYLHost: the operations in slot order, the other
// names modules call them by, and nothing else yet.

class QObject;
class QWidget;
class TYLAssetCollection;

class TYLAssetMgr
{
public:
    // ---- 1. Operations, in slot order.

    virtual ~TYLAssetMgr() = default;

    // Runs the manager dialog over the parent on the page the hint selects
    // (0 the first; 7 textures, 11 skies, 12 watermarks, 13 double
    // exposures). When it reports a change every loaded collection is read
    // again and assetsChanged is signalled, else assetsDlgClosed. 0 or the
    // dialog's failure.
    virtual int showAssetManager(QWidget *parent, int pageHint) = 0;
    // Reads every loaded collection again and signals assetsChanged.
    virtual void reloadCollections() = 0;
    // The two signals, to a receiver's SLOT() string; 0, or -1 when the
    // connection could not be made (or undone).
    virtual int connectAssetsChanged(QObject *receiver, const char *slot) = 0;
    virtual int disconnectAssetsChanged(QObject *receiver, const char *slot) = 0;
    virtual int connectAssetsDlgClosed(QObject *receiver, const char *slot) = 0;
    virtual int disconnectAssetsDlgClosed(QObject *receiver, const char *slot) = 0;

    virtual TYLAssetCollection *textureCollection() = 0;
    virtual void releaseTextureCollection() = 0;
    virtual TYLAssetCollection *skyCollection() = 0;
    virtual void releaseSkyCollection() = 0;
    virtual TYLAssetCollection *sunFlareCollection() = 0;
    virtual void releaseSunFlareCollection() = 0;
    virtual TYLAssetCollection *borderCollection() = 0;
    virtual void releaseBorderCollection() = 0;
    virtual TYLAssetCollection *doubleExposureCollection() = 0;
    virtual void releaseDoubleExposureCollection() = 0;
    virtual TYLAssetCollection *watermarkCollection() = 0;
    virtual void releaseWatermarkCollection() = 0;
    virtual TYLAssetCollection *brushCollection() = 0;
    virtual void releaseBrushCollection() = 0;

    // ---- 2. The same operations under the names modules call them by.

    TYLAssetCollection *acquireTextureCollection() { return textureCollection(); }
    TYLAssetCollection *acquireBorderCollection() { return borderCollection(); }
    int runAssetMgrDialog(QWidget *parent, int pageHint) { return showAssetManager(parent, pageHint); }
    int showAssetDialog(QWidget *parent, int pageHint) { return showAssetManager(parent, pageHint); }
    int showAssetMgrDialog(QWidget *parent, int pageHint) { return showAssetManager(parent, pageHint); }
    int showManagerDialog(QWidget *parent, int pageHint) { return showAssetManager(parent, pageHint); }
    void reloadAssets() { reloadCollections(); }
};
