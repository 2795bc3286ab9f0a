#pragma once

// The shared base of the editing modules (the edit module and the resize
// module): a TYLPluginBase that follows the personality it runs and answers
// the queries both modules share. The modules' documents come with their
// document managers; until a module has one, it has no open document.

#include "platform/corefoundation/CFBase.h"
#include "platform/tyl/TYLPluginBase.h"

#include <QtCore/QString>

#include <string>

class IZNPlugin : public TYLPluginBase
{
    Q_OBJECT
public:
    explicit IZNPlugin(Vemo::GroupButtons leftGroupButtons, QObject *parent = nullptr);
    ~IZNPlugin() override;

    // The personality of the last activation or personality switch; empty
    // before the first.
    const std::string &personalityID() const { return mPersonalityID; }

    // The catalog identifier of the photo open in the module; empty when
    // none is.
    virtual QString currentPhotoGuid() const;

    // The preset file extension of a product of the registry (the product
    // name), empty when it has none.
    static QString productPresetExtension(CFStringRef product);
    // The switches of a module that edits photos: it takes photos, shows
    // the finish, reset and sync buttons, asks before a cancel, wants the
    // host's view controller and is shut down at quit.
    static void describeEditingModule(TYLPluginInfo &info);

    // Take the run information's personality.
    int activate(TYLRunInfo &runInfo) override;
    int switchPersonality(TYLRunInfo &runInfo) override;

    // A flag the module follows changed; a module that refreshes on a
    // timer restarts it at once. Nothing unless the module overrides it.
    virtual void noteFlagChanged(bool flag) { (void)flag; }

private:
    std::string mPersonalityID;
};
