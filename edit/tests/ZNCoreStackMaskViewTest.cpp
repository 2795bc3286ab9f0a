// The masking and blending views a pane's options tabs hold: they bind to
// a controller and a bundle, are enabled only while bound, and follow the
// bundle's deferred jobs.

#include "ZNCoreStackPaneTestSupport.h"

#include "edit/controller/PCDeferredJobMgr.h"
#include "edit/masking/ZNCoreStackBlendView.h"
#include "edit/masking/ZNCoreStackMaskView.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackBundleChildDetails.h"
#include "platform/qtcore/services/ZNCoreStackBundleDenoiseAI.h"

TEST(ZNCoreStackMaskView, IsEnabledOnlyWithControllerStackAndBundle)
{
    ZNRef<PCStackCtrlr> stack(new PCStackCtrlr);
    ZNCoreStackBundle *denoise = stack->denoiseAIBundle();
    ZNCoreStackBundle *details = stack->detailsBundle();
    PaneTestModuleCtrlr module;
    PCDeferredJobMgr *jobs = PCDeferredJobMgr::sharedInstance();
    const int listeners = jobs->listenerCount();

    ZNCoreStackMaskView view;
    EXPECT_FALSE(view.isEnabled());
    ZNLogCapture::start();
    EXPECT_EQ(view.setModuleCtrlr(nullptr), 1026);
    ZNLogCapture::stop();
    EXPECT_TRUE(ZNLogCapture::lines().join(QLatin1Char('\n')).contains(QLatin1String("1026")));
    ZNLogCapture::clear();

    view.setStackBundle(stack.get(), denoise);
    EXPECT_FALSE(view.isEnabled()) << "no controller yet";
    EXPECT_EQ(jobs->listenerCount(), listeners + 1);
    EXPECT_EQ(view.setModuleCtrlr(&module), 0);
    EXPECT_TRUE(view.isEnabled());
    const int refreshes = view.refreshCount();
    EXPECT_EQ(view.setModuleCtrlr(&module), 0);
    EXPECT_EQ(view.refreshCount(), refreshes) << "the same controller again changes nothing";

    // Another bundle moves the job registration; the same one keeps it.
    view.setStackBundle(stack.get(), details);
    view.setStackBundle(stack.get(), details);
    EXPECT_EQ(jobs->listenerCount(), listeners + 1);
    EXPECT_EQ(view.bundle(), details);

    view.setStackBundle(nullptr, nullptr);
    EXPECT_FALSE(view.isEnabled());
    EXPECT_EQ(jobs->listenerCount(), listeners);

    view.setStackBundle(stack.get(), denoise);
    EXPECT_TRUE(view.isEnabled());
    view.unbind();
    EXPECT_FALSE(view.isEnabled());
    EXPECT_FALSE(view.bundle());
    EXPECT_FALSE(view.moduleCtrlr());
    EXPECT_EQ(jobs->listenerCount(), listeners);
}

TEST(ZNCoreStackBlendView, IsEnabledOnlyWithStackAndBundle)
{
    ZNRef<PCStackCtrlr> stack(new PCStackCtrlr);
    ZNCoreStackBlendView view;
    EXPECT_FALSE(view.isEnabled());
    view.setStackItem(stack.get(), nullptr);
    EXPECT_FALSE(view.isEnabled());
    view.setStackItem(stack.get(), stack->denoiseAIBundle());
    EXPECT_TRUE(view.isEnabled());
    view.setStackItem(nullptr, stack->denoiseAIBundle());
    EXPECT_FALSE(view.isEnabled());
}
