#pragma once

// The browse module as the module manager and the rest of the program see
// it: one object per process, made on first use whether or not the edition
// builds the browse module, and never destroyed (the module manager wraps
// it without owning it). It owns the browse undo stack; the browse
// controller exists only once the module has been started, and every
// operation that forwards to it does nothing (or answers empty or 0)
// without one.

#include "platform/qtcore/services/types/ZNHttpMessageRef.h"
#include "platform/tyl/TYLPluginBase.h"

#include <QtCore/QString>

class IBRController;
class IZNHostConfig;
class QImage;
class QUndoCommand;
class QUndoStack;
class ZNConfig;

class BRPlugin : public TYLPluginBase
{
    Q_OBJECT

public:
    // GUI thread only; no lock.
    static BRPlugin *sharedInstance();

    // The product set the module describes itself for; the module manager
    // sets it before it wraps the module. Without one the module offers no
    // photo-settings commands.
    void setHostConfig(const IZNHostConfig *hostConfig) { mHostConfig = hostConfig; }

    // The module: the browse id and button; the photo-settings commands
    // when the edition edits photos (neither the resize nor the keyword
    // product).
    int describe(TYLPluginInfo &info) override;
    // Leaving the module empties its undo stack: its commands act on the
    // grid, which the next module does not show.
    int deactivate(TYLRunInfo &runInfo, ELPluginDeactivateInfo &info) override;

    // Null until the browse module has been started.
    IBRController *browseController() const { return mController; }
    // The browse module's start-up hands its controller over, and null when
    // it stops; not owned here.
    void setBrowseController(IBRController *controller) { mController = controller; }

    // Whether the Help menu offers the developer entries: set when the
    // advanced option "browse"/"show_debug_menu" is on or the build is a
    // debug build.
    bool isDebugMenuEnabled() const { return mDebugMenuEnabled; }
    bool generalLogging() const { return mGeneralLogging; }

    // The browse undo stack keeps one command: pushing runs the command and
    // drops the one before.
    QUndoStack *undoStack() const { return mUndoStack; }
    void pushUndoCommand(QUndoCommand *command);

    // The text the main window adds to its title; empty without a
    // controller.
    QString titleText() const;
    // Stores a rendering of an edited photo as its previews; without a
    // browse controller nothing is stored. 0.
    int storePreviewForGuid(const QString &guid, const QImage *image, const QString &colorProfile,
                            QString &outText);
    // A "/camera" request of the local server, answered by the controller's
    // tethered-shooting pane with a JSON reply. Without a browse controller
    // (editions without the browse module) the reply stays empty. 0, or the
    // reply's write error.
    int handleCameraRequest(ZNHttpMessageRef request, ZNHttpMessageRef reply);

public slots:
    void clearUndoStack();

private:
    BRPlugin();
    ~BRPlugin() override;

    // Called whenever the advanced options of the group "browse" change.
    void applyConfig(ZNConfig *config);

    QUndoStack *mUndoStack = nullptr;
    IBRController *mController = nullptr;
    const IZNHostConfig *mHostConfig = nullptr;
    bool mDebugMenuEnabled = false;
    bool mGeneralLogging = false;
};
