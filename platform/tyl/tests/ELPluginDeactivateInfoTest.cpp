#include "platform/tyl/ELPluginDeactivateInfo.h"

#include "platform/tyl/TYLPreset.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// A reference-counted object that says when it is gone.
class Tracked : public CBaseCore
{
public:
    explicit Tracked(bool *gone)
        : mGone(gone)
    {
    }
    ~Tracked() override { *mGone = true; }

private:
    bool *mGone;
};

TEST(ELPluginDeactivateInfo, StartsEmpty)
{
    ELPluginDeactivateInfo info;
    EXPECT_EQ(info.action(), 0);
    EXPECT_EQ(info.exitMode(), 0);
    EXPECT_TRUE(info.pluginID().empty());
    EXPECT_TRUE(info.personalityID().empty());
    EXPECT_EQ(info.documentController(), nullptr);
    EXPECT_FALSE(info.hasPreset());
}

TEST(ELPluginDeactivateInfo, CopiesShareTheControllerAndPresetAndOutliveTheOriginal)
{
    bool gone = false;
    auto *controller = new Tracked(&gone);
    TYLPreset *preset = nullptr;
    auto *first = new ELPluginDeactivateInfo;
    first->setAction(ELPluginDeactivateInfo::kActionDone);
    first->setExitMode(1);
    first->setPluginID("module");
    first->setPersonalityID("persona");
    first->setDocCtrlr(controller);
    controller->Release();   // the info's reference is the only one now
    preset = first->preset();
    EXPECT_EQ(first->preset(), preset) << "the preset is made once";

    ELPluginDeactivateInfo copy(*first);
    delete first;
    EXPECT_FALSE(gone);
    EXPECT_EQ(copy.documentController(), controller);
    EXPECT_EQ(copy.preset(), preset);
    EXPECT_EQ(preset->GetRefCount(), 1);
    EXPECT_EQ(copy.action(), ELPluginDeactivateInfo::kActionDone);
    EXPECT_EQ(copy.exitMode(), 1);
    EXPECT_EQ(copy.pluginID(), "module");
    EXPECT_EQ(copy.personalityID(), "persona");
}

// Assignment takes the new objects before it gives up the old ones, so no
// order of assignments frees an object still held, or keeps one no longer
// held.
TEST(ELPluginDeactivateInfo, AssignmentRetainsTheNewAndReleasesTheOld)
{
    bool oldGone = false;
    bool newGone = false;
    auto *oldController = new Tracked(&oldGone);
    auto *newController = new Tracked(&newGone);

    ELPluginDeactivateInfo target;
    target.setDocCtrlr(oldController);
    oldController->Release();
    ELPluginDeactivateInfo source;
    source.setDocCtrlr(newController);
    newController->Release();
    source.setAction(ELPluginDeactivateInfo::kActionCancel);
    TYLPreset *preset = source.preset();

    target = source;
    EXPECT_TRUE(oldGone) << "the old controller was given up";
    EXPECT_FALSE(newGone);
    EXPECT_EQ(target.documentController(), newController);
    EXPECT_EQ(newController->GetRefCount(), 2);
    EXPECT_EQ(target.preset(), preset);
    EXPECT_EQ(preset->GetRefCount(), 2);
    EXPECT_EQ(target.action(), ELPluginDeactivateInfo::kActionCancel);

    // Assigning to itself, and assigning an info that shares the objects,
    // changes no count.
    ELPluginDeactivateInfo &alias = target;
    target = alias;
    target = source;
    EXPECT_EQ(newController->GetRefCount(), 2);
    EXPECT_EQ(preset->GetRefCount(), 2);

    // An empty info clears both.
    target = ELPluginDeactivateInfo();
    EXPECT_EQ(target.documentController(), nullptr);
    EXPECT_FALSE(target.hasPreset());
    EXPECT_EQ(newController->GetRefCount(), 1);
    EXPECT_EQ(preset->GetRefCount(), 1);
    source = target;
    EXPECT_TRUE(newGone);
}

TEST(ELPluginDeactivateInfo, ReplacingTheControllerKeepsItWhenItIsTheSame)
{
    bool gone = false;
    auto *controller = new Tracked(&gone);
    ELPluginDeactivateInfo info;
    info.setDocCtrlr(controller);
    controller->Release();
    info.setDocCtrlr(controller);
    EXPECT_FALSE(gone);
    EXPECT_EQ(controller->GetRefCount(), 1);
    info.setDocCtrlr(nullptr);
    EXPECT_TRUE(gone);
}

} // namespace
