#pragma once

// One persona of an editing module: a tab of the editor (Develop, the
// noise-reduction tab, Local...) with the product it stands for. It
// describes itself to the module manager as one personality of its module
// (names, shortcut, preset extension, button order), resets its photo
// settings on request, and makes the one sub-view that shows its panes.
//
// The module controller makes the personas (create), files them by id,
// describes them in id order, and switches between them; the module view
// holds their sub-views. GUI thread only.

#include "platform/core/CBaseCore.h"
#include "platform/corefoundation/CFBase.h"

#include <QtCore/QString>

#include <string>

class IZNModuleCtrlr;
class IZNModuleView;
class PCSubView;
class QObject;
class TYLHost;
class TYLPluginInfo;
class TYLPluginPersonality;

// The modules' shortcuts, in QKeySequence's portable text form.
namespace ZNKeySequence {
inline constexpr const char kModuleDevelop[] = "Ctrl+Alt+1";
inline constexpr const char kModuleEffects[] = "Ctrl+Alt+2";
inline constexpr const char kModulePortrait[] = "Ctrl+Alt+3";
inline constexpr const char kModuleLocalAdjustment[] = "Ctrl+Alt+4";
inline constexpr const char kModuleReplaceSky[] = "Ctrl+Alt+5";
inline constexpr const char kModuleHushline[] = "Ctrl+Alt+6";
} // namespace ZNKeySequence

class PCPersona : public CBaseCore
{
public:
    // The source name failures are logged under.
    static constexpr const char *kLogSource = "Source/Common/Plugin/Process/PCPersona";

    // A new persona (one reference) of the persona class for the id; null
    // for an id without one.
    static PCPersona *create(const std::string &personaID);

    ~PCPersona() override;

    // Makes the sub-view, keeps it in mSubView and returns it with its
    // creation reference (the caller hands it on and releases that one).
    virtual PCSubView *createSubView() = 0;
    // Fills the personality the module manager makes a button of.
    virtual void describePersonality(TYLPluginInfo *info, TYLPluginPersonality *personality) = 0;
    virtual QString productName() const = 0;
    virtual CFStringRef productID() const = 0;
    // Resets the current layer's settings the way the persona's reset does.
    virtual void resetSettings() = 0;
    // Shows the host's left panel for the products that have one; the
    // personas then set the host's tabs. 0.
    virtual int applyEditionFlag();
    // The persona came on show or goes: its sub-view schedules or stops its
    // module tips. 0 without a sub-view.
    virtual int activate();
    virtual int deactivate();
    // The last step of setting up a document; 0.
    virtual int finalConfiguration();

    bool isDevelop() const;
    bool isEffects() const;
    bool isHushline() const;
    // Between activate and deactivate.
    bool isActive() const { return mActive; }

    const std::string &personaID() const { return mPersonaID; }
    bool freeEdition() const { return mFreeEdition; }
    void setToolController(QObject *toolController) { mToolController = toolController; }
    QObject *toolController() const { return mToolController; }
    void setView(IZNModuleView *view) { mView = view; }
    IZNModuleView *view() const { return mView; }
    void setController(IZNModuleCtrlr *controller) { mController = controller; }
    IZNModuleCtrlr *controller() const { return mController; }
    void setHost(TYLHost *host) { mHost = host; }
    TYLHost *host() const { return mHost; }
    PCSubView *subView() const { return mSubView; }

protected:
    PCPersona() = default;
    // The parts of a personality every persona of the edit module fills
    // alike: module, ids, display name, shortcut, extension and order. A
    // non-null tipContext gives the button the "Switch to" tooltip,
    // translated in that context.
    void describeCommon(TYLPluginPersonality *personality, const char *keySequence, const QString &buttonName,
                        const char *tipContext, const QString &presetExtension, double order);
    int logFailure(int code, int line) const;

    std::string mPersonaID;
    bool mFreeEdition = false;
    QObject *mToolController = nullptr;
    IZNModuleView *mView = nullptr;
    IZNModuleCtrlr *mController = nullptr;
    TYLHost *mHost = nullptr;
    // Counted: the persona keeps its sub-view even when the view goes first.
    PCSubView *mSubView = nullptr;
    bool mActive = false;
};
