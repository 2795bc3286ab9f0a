#include "app/shell/ELProgramMain.h"

#include "app/shell/ELApplication.h"
#include "app/shell/ELFactoryContent.h"
#include "app/shell/ELHostConfig.h"
#include "platform/os/ZNCoreView.h"
#include "platform/os/ZNDpiUtils.h"
#include "platform/qtcore/ZNConfig.h"

#include <cstring>

int ELProgramMain(int argc, char **argv, const std::function<int(ELHostConfig *)> &loadConfig)
{
    // Scaling must be decided before any application object exists.
    bool highDpi = true;
    if (argc >= 2) {
        for (int i = 0; i < argc; ++i) {
            if (std::strcmp(argv[i], "--disable-highdpi") == 0)
                highDpi = false;
        }
    }
    ZNDpiUtils::setHighDpiEnabled(highDpi);
    ZNDpiUtils::configureDpiForMonitors(false);
    ZNCoreView::setup();

    ELHostConfig *config = ELHostConfig::sharedInstance();
    const int loadResult = loadConfig(config);
    loadFactoryContentLocation();
    // A failed load leaves a null product name; the options model copes.
    ZNConfig::sharedInstance()->initialize(config->productName());
    if (loadResult != 0)
        return loadResult;

    ELApplication app(argc, argv);
    return app.run();
}
