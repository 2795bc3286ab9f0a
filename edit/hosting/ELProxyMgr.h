#pragma once

// The application's side of a round trip with a host image editor that
// called the program through its filter plug-in. It answers the plug-in's
// requests on the local server (uri "plugin_proxy"), takes the run
// information, loads the host document over the plug-in's message
// connection, opens it in the module the run names, and when that module is
// left applies the edits, writes the target layer back and ends the round
// trip. GUI thread only; the work a request starts runs from zero-time
// timers so that the answer reaches the plug-in first.
//
// Only the connection that sent "run_plugin" may steer the round trip
// ("apply_changes", "proxy_cancel", "proxy_finished", a further
// "run_plugin"); any other client gets a non-zero "result".

#include "platform/document/ZNDoc.h"
#include "platform/tyl/ELPluginDeactivateInfo.h"

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <string>

class CProxyPluginAPI;
class CRunInfo;
class ELPluginSwitchInfo;
class QWidget;
struct ZNQtServerMsg;
struct ZNColorProfile;
typedef ZNColorProfile *ZNColorProfileRef;

class ELProxyMgr : public QObject
{
    Q_OBJECT
public:
    // The host code of runs that the system's photo library application
    // starts (the application shell's own bookkeeping).
    static const char *const kHostCodePhotos;

    // What the plug-in's "server_info" asks about the application; the
    // application fills these in once its module manager and main window
    // exist. An unset query answers false.
    struct HostQueries {
        // The active module has a document open.
        std::function<bool()> hasActiveDocument;
        // The main window has finished launching.
        std::function<bool()> finishedLaunching;
    };

    // What the round trip asks of the rest of the application (module
    // manager, main window, settings). The application installs them (see
    // setServicesInstaller); an unset one does nothing, answers false, 0 or
    // an empty value.
    struct AppServices {
        // The module switch with the host document; 0 or an error.
        std::function<int(ELPluginSwitchInfo &request)> switchToPlugin;
        // Ends editing in the active module: 2 done, 1 cancel, never asking.
        std::function<void(int action)> finishEditing;
        // The active module's document name; false without a document.
        std::function<bool(QString *outName)> activeDocumentName;
        std::function<void()> bringToFront;
        std::function<void()> repaint;
        std::function<QWidget *()> mainWidget;
        // The application's title (message boxes).
        std::function<QString()> title;
        std::function<void()> quit;
        // The main window was minimised by the application itself.
        std::function<bool()> minimisedByApp;
        // After a round trip of a host-started program: stays open or quits.
        std::function<void()> finishConduitSession;
        // ELApplication::hostKind (0 or 7: not started by a host).
        std::function<int()> hostKind;
        // "PhotoshopStartWithLastUsedSettings", "PhotoshopTargetLayer".
        std::function<bool(const char *key, bool fallback)> boolSetting;
        // The name of the sRGB profile in the settings.
        std::function<QString()> sRGBProfileName;
        // The file extension (no dot) of the presets of a product kind;
        // empty when it has none. Unset: the product registry's.
        std::function<QString(int productType)> presetExtension;
        // The "Recently Used" support file of a product kind; empty when
        // none exists. Unset: the product's support folder.
        std::function<QString(int productType, const QString &fileName)> recentlyUsedFile;
        // The product's name for a result layer (by product plug-in id).
        std::function<QString(const std::string &pluginID)> productLayerName;
    };

    // The texts and buttons of a message box; the answer is the button
    // pressed (QMessageBox::StandardButton).
    struct MessageBox {
        QString title, text, informativeText;
        int buttons = 0;
        bool critical = false;
    };

    static ELProxyMgr *sharedInstance();
    // Run by sharedInstance on first use (on the GUI thread): the
    // application installs its services and connects the module manager's
    // pluginDeactivated here.
    static void setServicesInstaller(std::function<void(ELProxyMgr *)> installer);

    void setHostQueries(HostQueries queries) { mHostQueries = std::move(queries); }
    void setAppServices(AppServices services) { mServices = std::move(services); }
    AppServices &appServices() { return mServices; }
    // Shows a message box and answers the button (tests answer themselves).
    void setMessageBoxHandler(std::function<int(const MessageBox &)> handler) { mShowMessage = std::move(handler); }
    // Applies the edits of a done session to the host document (by default
    // through the module's document controller, per kind of host); tests
    // put their own in. 0 or an error.
    using EditApplier = std::function<int(const ELPluginDeactivateInfo &info, ZNDocRef hostDoc, bool newLayer)>;
    void setEditApplier(EditApplier applier) { mApplyEdits = std::move(applier); }

    // One request of the host plug-in. 0.
    int handleServerRequest(const ZNQtServerMsg &msg);
    // A client connected; nothing to do.
    void serverConnectionAdded(const ZNQtServerMsg &msg);

    // The application shell's bookkeeping of a run it started itself.
    void beginRun(const QString &hostCode);
    void endRun();
    bool hasCurrentRun() const { return mRunning || isRunning(); }
    QString currentHostCode() const { return mHostCode; }
    bool isCurrentRunFromPhotos() const;

    // Queries of the round trip.
    bool isRunning() const { return mRunInfo != nullptr; }
    bool isSmartObject() const;
    int hostSupportsResize() const;
    int32_t hostId() const;
    bool isAffinityHost() const { return hostId() == 0x41666650; }
    bool isPaintShopHost() const { return hostId() == 0x50535039; }
    bool isApplePhotosHost() const { return hostId() == 0x4f415068; }
    bool hasScriptingParams() const;
    bool isStartedByHost() const;
    // The host document (not retained for the caller); null when none.
    ZNDocRef hostDocument() const { return mHostDoc; }
    // The file the host document was opened from in the module.
    QString moduleFilePath() const { return mModuleFile; }
    QByteArray currentPluginID() const { return mCurrentPluginID; }
    CRunInfo *runInfo() const { return mRunInfo; }

    // The combined settings archive of a preset: its information alone
    // without extended information; else "combined", then each block with
    // its length as an unsigned 64-bit little-endian integer.
    static QByteArray writeCombinedArchive(const QByteArray &info, const QByteArray &extended);
    // false for a "combined" archive whose lengths run past its bytes.
    static bool readCombinedArchive(const QByteArray &data, QByteArray *outInfo, QByteArray *outExtended);

    // The host's profile for rendering: the one exact ICC name of the
    // photo library's wide colour profile becomes sRGB; others stay. A new
    // reference, or null.
    static ZNColorProfileRef createRenderProfile(ZNColorProfileRef hostProfile);
    // The result's pixels into the host document's target layer (depth,
    // origin, the mask when the run returns one, the name). 1006 without a
    // target layer or image.
    int putResultIntoTargetLayer(ZNDocRef hostDoc, struct ZNImage *result, struct ZNImage *mask, bool newLayer,
                                 const QString &layerName);

public slots:
    void runPluginSlot();
    void applyChangesTimerSlot();
    void pluginDeactivatedSlot(ELPluginDeactivateInfo inDeactivateInfo);

private:
    ELProxyMgr();
    ~ELProxyMgr() override;

    void takeRun(const ZNQtServerMsg &msg);
    int loadDocument();
    int openInModule();
    int endRoundTrip(const ELPluginDeactivateInfo &info);
    int applyEdits(const ELPluginDeactivateInfo &info, ZNDocRef hostDoc, bool newLayer);
    int showMessage(const MessageBox &box);
    bool setting(const char *key, bool fallback) const;
    QString presetExtension(int productType) const;
    QString recentlyUsedFile(int productType, const QString &fileName) const;
    void removeFile(QString &path);
    bool presetPathAcceptable(const QString &path) const;

    QString mHostCode;
    bool mRunning = false;
    HostQueries mHostQueries;
    AppServices mServices;
    std::function<int(const MessageBox &)> mShowMessage;
    EditApplier mApplyEdits;

    CRunInfo *mRunInfo = nullptr;
    CProxyPluginAPI *mClient = nullptr;
    // The server connection (its id) the client's stream belongs to, and
    // the one that sent the last "run_plugin": only it steers the trip.
    int mClientConnection = 0;
    int mOwnerConnection = 0;
    QByteArray mCurrentPluginID;
    QString mTempDocPath;
    QString mModuleFile;
    ZNDocRef mHostDoc = nullptr;
};
