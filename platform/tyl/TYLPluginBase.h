#pragma once

// The base of the program's module objects: a QObject that implements the
// plug-in interface's bookkeeping. It keeps the host and the settings store
// given at startup, the module's page (its view), whether the module is
// active and how often it was activated. Subclasses describe themselves and
// add their work around the base's operations.

#include "platform/tyl/TYLPluginInterface.h"
#include "platform/widgets/VemoGroupButtons.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

class QString;
class QWidget;

class TYLPluginBase : public QObject, public TYLPluginInterface
{
    Q_OBJECT
public:
    // The group buttons the module shows above the left panel while it is
    // active (none for most modules).
    explicit TYLPluginBase(Vemo::GroupButtons leftGroupButtons = {}, QObject *parent = nullptr);
    ~TYLPluginBase() override;

    TYLHost *host() const { return mHost; }
    TYLSettings *settings() const { return mSettings; }
    // The module's page; null until the module made one.
    QWidget *view() const;
    Vemo::GroupButtons leftGroupButtons() const { return mLeftGroupButtons; }
    bool isActive() const { return mActive; }
    int activationCount() const { return mActivations; }

    // The description every module that edits no photo itself gives (the
    // browse, home, start and HDR modules): its id, name and page, and that
    // photos may be opened elsewhere while it is active.
    static void describeNonEditingModule(TYLPluginInfo &info, const char *pluginID, const QString &displayName,
                                         int environment);
    // The switches of a module that offers the photo-settings commands of
    // an edition that edits photos: the reset-all and sync-all buttons, and
    // shutdown at quit.
    static void describePhotoCommands(TYLPluginInfo &info);

    // A module that outlives the settings store it was started with (a
    // shared module whose wrapper goes) forgets it; another store is left.
    void forgetSettings(const TYLSettings *settings);

    // Keeps host and settings; 0.
    int startup(TYLHost *host, TYLSettings *settings) override;
    // Marks the module active and counts the activation; 0.
    int activate(TYLRunInfo &runInfo) override;
    // Marks the module inactive; 0.
    int deactivate(TYLRunInfo &runInfo, ELPluginDeactivateInfo &info) override;

protected:
    void setView(QWidget *view);
    // Forgets the settings store (it is not the module's to delete).
    void clearSettings() { mSettings = nullptr; }

private:
    Vemo::GroupButtons mLeftGroupButtons;
    TYLHost *mHost = nullptr;
    TYLSettings *mSettings = nullptr;
    QPointer<QWidget> mView;
    bool mActive = false;
    int mActivations = 0;
};
