// exportpreset STOREFOLDER NAME [same|FOLDER]: stores an export preset
// writing JPEG (quality 90) into the settings service whose data folder is
// STOREFOLDER ("NDService" in the program's data folder), next to the
// originals ("same", the default) or into FOLDER. Run it while the program
// is not running; it prints the new preset's id.

#include "export/manager/ELExportMgr.h"
#include "export/params/ELExportParams2.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/ZNNDServiceParams.h"

#include <QtCore/QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: exportpreset STOREFOLDER NAME [same|FOLDER]\n");
        return 2;
    }
    auto *params = new ZNNDServiceParams;
    params->serviceDataFolder = ZNQtPath(args.at(1), true);
    ZNNDService *service = ZNNDService::sharedInstanceAddRef();
    if (!service || service->initialize(nullptr, params) != 0) {
        std::fprintf(stderr, "the settings service did not start in %s\n", qPrintable(args.at(1)));
        return 1;
    }
    params->Release();

    auto preset = std::make_shared<ELExportParams2>();
    preset->name = args.at(2);
    preset->fileType = ELExportParams2::kFileTypeJPEG;
    preset->quality = 90;
    const QString where = args.size() > 3 ? args.at(3) : QStringLiteral("same");
    if (where == QLatin1String("same")) {
        preset->dest = ELExportParams2::kDestSameFolder;
    } else {
        preset->dest = ELExportParams2::kDestFolder;
        preset->destFolder = ZNQtPath(where, true);
    }
    QByteArray id;
    const int code = ELExportMgr::sharedInstance()->saveExportPreset(preset, id);
    service->Release();
    ZNNDService::shutdown();
    if (code != 0) {
        std::fprintf(stderr, "saving failed: %d\n", code);
        return 1;
    }
    std::printf("%s\n", id.constData());
    return 0;
}
