// A module bundle for the module manager's tests. The build makes it twice:
// once reporting the interface version the program loads, once another.

#include "platform/tyl/TYLPluginInfo.h"
#include "platform/tyl/TYLPluginInterface.h"

#ifndef HD_BUNDLE_API_VERSION
#error "HD_BUNDLE_API_VERSION must be defined"
#endif

namespace {

class TestModule : public TYLPluginInterface
{
public:
    int describe(TYLPluginInfo &info) override
    {
        info.setPluginID(HD_BUNDLE_PLUGIN_ID);
        info.displayName = QStringLiteral("Bundle %1").arg(HD_BUNDLE_API_VERSION);
        info.buttonName = QStringLiteral("Bundle");
        info.presetExtension = QStringLiteral("hdbundle");
        return 0;
    }
    int startup(TYLHost *, TYLSettings *) override { return 0; }
    int activate(TYLRunInfo &) override { return 0; }
    int deactivate(TYLRunInfo &, ELPluginDeactivateInfo &) override { return 0; }
};

} // namespace

TYL_PLUGIN_ENTRY int GetAPIVersion()
{
    return HD_BUNDLE_API_VERSION;
}

TYL_PLUGIN_ENTRY TYLPluginInterface *CreateInstance()
{
    return new TestModule;
}
