// The test host program: loads a filter plug-in library by path, and, when
// given photos, loads one into a host document and writes it back through
// the document library.
//
//   hushfilter-testhost <plug-in library> [<photo in> <photo out> [16]]

#include "hostplugin/testhost/THHost.h"
#include "platform/document/ZNImageFormatType.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <plug-in library> [<photo in> <photo out> [16]]\n", argv[0]);
        return 2;
    }
    THPluginLibrary library;
    if (!library.load(argv[1])) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], library.error().c_str());
        return 1;
    }
    std::printf("loaded %s\n", argv[1]);
    for (const char *entry : {"PluginMainFilter", "PluginMainSelection", "PluginMainSmartFilter",
                              "PluginMainAutomation"})
        std::printf("  %s: %s\n", entry, library.symbol(entry) ? "exported" : "absent");
    if (argc >= 4) {
        const int depth = argc >= 5 ? std::atoi(argv[4]) : 8;
        auto host = THHost::loadPhoto(argv[2], depth);
        if (!host) {
            std::fprintf(stderr, "cannot read %s\n", argv[2]);
            return 1;
        }
        const int rc = host->savePhoto(argv[3], kZNImageFormatTypeTIFF);
        if (rc != 0) {
            std::fprintf(stderr, "cannot write %s: %d\n", argv[3], rc);
            return 1;
        }
        std::printf("%s -> %s (mode %d)\n", argv[2], argv[3], int(host->mode()));
    }
    return 0;
}
