#include "platform/core/ZNProduct.h"

#include "platform/core/ZNIPC.h"

#include "platform/core/ZNProcess.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFRuntime.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

// The constants are usable from other files' static set-up (see
// ZN_CF_CONSTANT_STRING).

ZN_CF_CONSTANT_STRING(kZNProductExactoPhotoSuite, "PhotoSuite")
ZN_CF_CONSTANT_STRING(kZNProductExactoEffects, "Effects")
ZN_CF_CONSTANT_STRING(kZNProductExactoPortrait, "Portrait")
ZN_CF_CONSTANT_STRING(kZNProductHDR, "HDR")
ZN_CF_CONSTANT_STRING(kZNProductHushline, "Hushline")
ZN_CF_CONSTANT_STRING(kZNProductReplaceSky, "ReplaceSky")
ZN_CF_CONSTANT_STRING(kZNProductResize, "Resize")
ZN_CF_CONSTANT_STRING(kZNProductKeyword, "Keyword")
ZN_CF_CONSTANT_STRING(kZNProductBrowse, "Browse")
ZN_CF_CONSTANT_STRING(kZNProductExactoLayers, "Layers")
ZN_CF_CONSTANT_STRING(kZNProductMobile, "Mobile")
ZN_CF_CONSTANT_STRING(kZNProductExactoEffectsFree, "EffectsFree")
ZN_CF_CONSTANT_STRING(kZNProductDevelop, "Develop")
ZN_CF_CONSTANT_STRING(kZNProductLocalAdjustments, "LocalAdjustments")
ZN_CF_CONSTANT_STRING(kZNProductRestore, "Restore")
ZN_CF_CONSTANT_STRING(kZNProductCapture, "Capture")

ZN_CF_CONSTANT_STRING(kZNProductPresets, "Presets")
ZN_CF_CONSTANT_STRING(kZNProductRawPresets, "RawPresets")
ZN_CF_CONSTANT_STRING(kZNProductFilmGrains, "FilmGrains")
ZN_CF_CONSTANT_STRING(kZNProductBackgrounds, "Backgrounds")
ZN_CF_CONSTANT_STRING(kZNProductBorders, "Borders")
ZN_CF_CONSTANT_STRING(kZNProductTextures, "Textures")
ZN_CF_CONSTANT_STRING(kZNProductSunFlare, "SunFlares")
ZN_CF_CONSTANT_STRING(kZNProductSky, "Skies")
ZN_CF_CONSTANT_STRING(kZNProductDoubleExposures, "DoubleExposures")
ZN_CF_CONSTANT_STRING(kZNProductColorTables, "ColorTables")
ZN_CF_CONSTANT_STRING(kZNProductCustomBrushes, "CustomBrushes")
ZN_CF_CONSTANT_STRING(kZNProductWatermarks, "Watermarks")
ZN_CF_CONSTANT_STRING(kZNProductAIStyleAdvisor, "StyleAdvisor")
ZN_CF_CONSTANT_STRING(kZNProductGlobal, "Global")
ZN_CF_CONSTANT_STRING(kZNProductUser, "User")
ZN_CF_CONSTANT_STRING(kZNProductContent, "Content")
ZN_CF_CONSTANT_STRING(kZNProductFactoryPresets, "FactoryPresets")
ZN_CF_CONSTANT_STRING(kZNProductTonerPresets, "TonerPresets")
ZN_CF_CONSTANT_STRING(kZNProductTutorial, "Tutorials")
ZN_CF_CONSTANT_STRING(kZNProductDuotonePresets, "DuotonePresets")
ZN_CF_CONSTANT_STRING(kZNProductPhotoFilterPresets, "PhotoFilterPresets")
ZN_CF_CONSTANT_STRING(kZNProductLensBlurPresets, "LensBlurPresets")
ZN_CF_CONSTANT_STRING(kZNProductLensPresets, "LensPresets")
ZN_CF_CONSTANT_STRING(kZNProductFavorites, "Favorites")
ZN_CF_CONSTANT_STRING(kZNProductSmall, "Small")
ZN_CF_CONSTANT_STRING(kZNProductLarge, "Large")
ZN_CF_CONSTANT_STRING(kZNProductVemoExtras, "Corvel Extras")
ZN_CF_CONSTANT_STRING(kZNProductUserExtras, "My Extras")

ZN_CF_CONSTANT_STRING(kZNProductVersionNumber, "27")
ZN_CF_CONSTANT_STRING(kZNPreviousProductVersionNumber, "26")

struct ZNProductEdition
{
    int number = 0;
    int type = 0;
    CFStringRef name = nullptr;
};

struct ZNProduct
{
    int id = 0;
    CFStringRef name = nullptr;
    CFStringRef displayName = nullptr;
    CFStringRef version = nullptr;
    CFStringRef execName = nullptr;
    CFStringRef pluginID = nullptr;
    CFStringRef prefFolder = nullptr;
    CFStringRef prefName = nullptr;
    CFStringRef presetExt = nullptr;
    CFStringRef logFileName = nullptr;
    QString dataFolder;   // folder name below "<data>/Corvel"
    bool bordersTexturesFlat = false;
    unsigned offers = 0;
    bool previous = false;
    ZNProductEdition editions[5][2];   // [number - 1][store build]
};

namespace {

enum Offer : unsigned {
    kBackgrounds = 1u << 0,
    kBorders = 1u << 1,
    kTextures = 1u << 2,
    kColorTables = 1u << 3,
    kBrushes = 1u << 4,
    kSunFlares = 1u << 5,
    kSkies = 1u << 6,
    kWatermarks = 1u << 7,
    kDoubleExposures = 1u << 8,
    kFilmGrains = 1u << 9,
    kAllExtras = 0x3ff,
};

struct ProductInfo
{
    int id;
    CFStringRef name;
    const char *displayName;
    const char *execName;
    const char *pluginID;
    const char *presetExt;
    unsigned offers;
    bool flat;
    bool freeEditions;
};

const char *const kEditionNames[5] = {"Standard", "Plus", "Pro", "Studio", "Complete"};

CFStringRef permanent(const QString &s)
{
    return CFStringMakeConstantString(s.toUtf8().constData());
}

struct Registry
{
    std::vector<ZNProduct *> current;    // id order
    std::vector<ZNProduct *> previous;

    Registry()
    {
        const ProductInfo infos[] = {
            {1, kZNProductExactoPhotoSuite, "Corvel Photo Suite", "CorvelPhotoSuite", "com.corvel.photosuite", nullptr, kAllExtras, false, false},
            {2, kZNProductExactoPhotoSuite, "Corvel Photo Suite", "CorvelPhotoSuite", "com.corvel.photosuite", nullptr, kAllExtras, false, false},
            {3, kZNProductExactoEffects, "Corvel Effects", "CorvelEffects", "com.corvel.effects", "cveffects", kAllExtras, false, false},
            {4, kZNProductExactoPortrait, "Corvel Portrait", "CorvelPortrait", "com.corvel.portrait", "cvportrait", kBackgrounds, false, false},
            {16, kZNProductHDR, "Corvel HDR", "CorvelHDR", "com.corvel.hdr", "cvhdr", 0, false, false},
            {18, kZNProductHushline, "Hushdesk", "Hushdesk", "com.corvel.hushdesk", "cvhush", 0, false, false},
            {19, kZNProductReplaceSky, "Corvel Sky", "CorvelSky", "com.corvel.sky", "cvsky", kSkies, false, false},
            {20, kZNProductResize, "Corvel Resize", "CorvelResize", "com.corvel.resize", "cvresize", kWatermarks, false, false},
            {22, kZNProductKeyword, "Corvel Keyword", "CorvelKeyword", "com.corvel.keyword", nullptr, 0, false, false},
            {101, kZNProductBrowse, "Corvel Browse", "CorvelBrowse", "com.corvel.browse", nullptr, 0, false, false},
            {102, kZNProductExactoLayers, "Corvel Layers", "CorvelLayers", "com.corvel.layers", nullptr, kAllExtras, false, false},
            {103, kZNProductMobile, "Corvel Mobile", "CorvelMobile", "com.corvel.mobile", nullptr, 0, false, false},
            {104, kZNProductExactoEffectsFree, "Corvel Effects Free", "CorvelEffectsFree", "com.corvel.effectsfree", "cveffects", kBorders | kTextures | kBackgrounds, true, true},
            {105, kZNProductDevelop, "Corvel Develop", "CorvelDevelop", "com.corvel.develop", "cvdevelop", 0, false, false},
            {106, kZNProductLocalAdjustments, "Corvel Local", "CorvelLocal", "com.corvel.local", "cveffects", 0, false, false},
            {107, kZNProductRestore, "Corvel Restore", "CorvelRestore", "com.corvel.restore", nullptr, 0, false, false},
            {108, kZNProductCapture, "Corvel Capture", "CorvelCapture", "com.corvel.capture", nullptr, 0, false, false},
        };
        for (const ProductInfo &info : infos) {
            current.push_back(make(info, false));
            previous.push_back(make(info, true));
        }
    }

    static ZNProduct *make(const ProductInfo &info, bool previousVersion)
    {
        auto *p = new ZNProduct;
        const QString display = QString::fromUtf8(info.displayName);
        const QString suffix = previousVersion
                                   ? QLatin1Char(' ') + ZNCFStringToQString(kZNPreviousProductVersionNumber)
                                   : QString();
        p->id = info.id;
        p->name = info.name;
        p->displayName = permanent(display);
        p->version = permanent((previousVersion ? ZNCFStringToQString(kZNPreviousProductVersionNumber)
                                                : ZNCFStringToQString(kZNProductVersionNumber))
                               + QStringLiteral(".0"));
        p->execName = permanent(QString::fromUtf8(info.execName));
        p->pluginID = permanent(QString::fromUtf8(info.pluginID));
        p->prefFolder = CFSTR("Corvel");
        p->prefName = permanent(display + suffix);
        p->presetExt = info.presetExt ? permanent(QString::fromUtf8(info.presetExt)) : nullptr;
        p->logFileName = permanent(QString::fromUtf8(info.execName) + QStringLiteral(".log"));
        p->dataFolder = display + suffix;
        p->bordersTexturesFlat = info.flat;
        p->offers = info.offers;
        p->previous = previousVersion;
        for (int n = 0; n < 5; ++n) {
            for (int store = 0; store < 2; ++store) {
                ZNProductEdition &e = p->editions[n][store];
                e.number = n + 1;
                e.type = info.freeEditions ? kZNProductEditionTypeFree
                                           : (store ? kZNProductEditionTypeStore : kZNProductEditionTypeNormal);
                e.name = info.freeEditions ? CFSTR("Free") : permanent(QString::fromUtf8(kEditionNames[n]));
            }
        }
        return p;
    }
};

const Registry &registry()
{
    static const Registry *r = new Registry;   // never freed: records outlive every user
    return *r;
}

// "<per-user data>/Corvel" or "<program dir>/../share/Corvel".
QString makerRoot(int domain)
{
    if (domain == 0) {
        const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        return QDir::cleanPath(QFileInfo(exe).absolutePath() + QStringLiteral("/../share/Corvel"));
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Corvel");
}

const char *kindFolder(int kind)
{
    static const char *const names[] = {
        "", "Support", "Extras", "Presets", "Plugins", "FilmGrains", "Borders/Small", "Borders/Large",
        "Textures/Small", "Textures/Large", "Backgrounds", "FactoryPresets", "TonerPresets", "Tutorials",
        "DuotonePresets", "PhotoFilterPresets", "Favorites", "LensPresets", "LensBlurPresets", "ColorProfiles",
        "Diagnostics", "RawPresets", "ColorTables", "CustomBrushes", "Watermarks", "SunFlares/Small",
        "SunFlares/Large", "Skies/Small", "Skies/Large", "DoubleExposures/Small", "DoubleExposures/Large",
    };
    if (kind < 0 || kind >= int(sizeof(names) / sizeof(names[0])))
        return nullptr;
    return names[kind];
}

QString joinPath(QString base, const QString &part)
{
    if (part.isEmpty())
        return base;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    QString p = part;
    while (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    return base + p;
}

int folderURL(const QString &path, bool create, bool isDirectory, CFURLRef *outURL)
{
    if (outURL)
        *outURL = nullptr;
    const QString folder = isDirectory ? path : QFileInfo(path).absolutePath();
    if (create && !QDir().mkpath(folder))
        return 1002;
    CFStringRef s = ZNCFStringCreateFromQString(path);
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, s, kCFURLPOSIXPathStyle, isDirectory);
    CFRelease(s);
    if (!url)
        return 1002;
    if (outURL)
        *outURL = url;
    else
        CFRelease(url);
    return 0;
}

// A field of a registry record; the empty value for a null record.
template <typename Record, typename T>
T fieldOf(const Record *record, T Record::*member)
{
    return record ? record->*member : T();
}

bool offers(CFStringRef productName, unsigned what)
{
    const ZNProduct *p = ZNProductGetProductByName(productName);
    return p && (p->offers & what);
}

} // namespace

// ---------------------------------------------------------------------------
// Lookup

ZNProductRef ZNProductGetProductByID(int productID)
{
    for (const ZNProduct *p : registry().current)
        if (p->id == productID)
            return p;
    return nullptr;
}

ZNProductRef ZNProductGetProductByName(CFStringRef name)
{
    return ZNProductGetProduct(name, nullptr);
}

static bool isVersion(CFStringRef version, CFStringRef number)
{
    const QString v = ZNCFStringToQString(version);
    const QString n = ZNCFStringToQString(number);
    return v == n || v == n + QStringLiteral(".0");
}

ZNProductRef ZNProductGetProduct(CFStringRef name, CFStringRef version)
{
    if (!name)
        return nullptr;
    const std::vector<ZNProduct *> *list = nullptr;
    if (!version || isVersion(version, kZNProductVersionNumber))
        list = &registry().current;
    else if (isVersion(version, kZNPreviousProductVersionNumber))
        list = &registry().previous;
    else
        return nullptr;
    for (const ZNProduct *p : *list)
        if (CFEqual(p->name, name))
            return p;
    return nullptr;
}

ZNProductRef ZNProductGetProductWithTYLPluginID(CFStringRef pluginID)
{
    if (!pluginID)
        return nullptr;
    for (const ZNProduct *p : registry().current)
        if (CFEqual(p->pluginID, pluginID))
            return p;
    return nullptr;
}

CFArrayRef ZNProductGetProductsCopy()
{
    const auto &list = registry().current;
    std::vector<const void *> values(list.begin(), list.end());
    return CFArrayCreate(nullptr, values.data(), CFIndex(values.size()), nullptr);
}

// ---------------------------------------------------------------------------
// Properties

int ZNProductGetID(ZNProductRef product) { return fieldOf(product, &ZNProduct::id); }
CFStringRef ZNProductGetName(ZNProductRef product) { return fieldOf(product, &ZNProduct::name); }
CFStringRef ZNProductGetDisplayName(ZNProductRef product) { return fieldOf(product, &ZNProduct::displayName); }
CFStringRef ZNProductGetVersion(ZNProductRef product) { return fieldOf(product, &ZNProduct::version); }
CFStringRef ZNProductGetExecName(ZNProductRef product) { return fieldOf(product, &ZNProduct::execName); }
CFStringRef ZNProductGetTYLPluginID(ZNProductRef product) { return fieldOf(product, &ZNProduct::pluginID); }
CFStringRef ZNProductGetPrefFolder(ZNProductRef product) { return fieldOf(product, &ZNProduct::prefFolder); }
CFStringRef ZNProductGetPrefName(ZNProductRef product) { return fieldOf(product, &ZNProduct::prefName); }
CFStringRef ZNProductGetPreferenceFolder(ZNProductRef product) { return ZNProductGetPrefFolder(product); }
CFStringRef ZNProductGetPreferenceName(ZNProductRef product) { return ZNProductGetPrefName(product); }
CFStringRef ZNProductGetPresetExt(ZNProductRef product) { return fieldOf(product, &ZNProduct::presetExt); }
Boolean ZNProductGetBordersTexturesFlat(ZNProductRef product)
{
    return fieldOf(product, &ZNProduct::bordersTexturesFlat);
}

Boolean ZNProductGetBackgrounds(CFStringRef productName) { return offers(productName, kBackgrounds); }
Boolean ZNProductGetBorders(CFStringRef productName) { return offers(productName, kBorders); }
Boolean ZNProductGetTextures(CFStringRef productName) { return offers(productName, kTextures); }
Boolean ZNProductGetColorTables(CFStringRef productName) { return offers(productName, kColorTables); }
Boolean ZNProductGetCustomBrushes(CFStringRef productName) { return offers(productName, kBrushes); }
Boolean ZNProductGetSunFlares(CFStringRef productName) { return offers(productName, kSunFlares); }
Boolean ZNProductGetSkies(CFStringRef productName) { return offers(productName, kSkies); }
Boolean ZNProductGetWatermarks(CFStringRef productName) { return offers(productName, kWatermarks); }
Boolean ZNProductGetDoubleExposures(CFStringRef productName) { return offers(productName, kDoubleExposures); }
Boolean ZNProductGetFilmGrains(CFStringRef productName) { return offers(productName, kFilmGrains); }

// ---------------------------------------------------------------------------
// Files and folders

CFStringRef ZNProductGetLogFileName(ZNProductRef product) { return fieldOf(product, &ZNProduct::logFileName); }

int ZNProductGetLogFilePathCopy(ZNProductRef product, CFURLRef *outURL)
{
    if (outURL)
        *outURL = nullptr;
    if (!product)
        return 1026;
    const QString path = joinPath(makerRoot(1), product->dataFolder + QStringLiteral("/Logs/"))
                         + ZNCFStringToQString(product->logFileName);
    return folderURL(path, true, false, outURL);
}

int ZNProductGetSupportURLCopy(ZNProductRef product, int domain, int kind, CFStringRef subPath, Boolean create,
                               CFURLRef *outURL)
{
    return ZNProductGetSupportFileUrlCopy(product, domain, kind, subPath, nullptr, create, outURL);
}

int ZNProductGetSupportFileUrlCopy(ZNProductRef product, int domain, int kind, CFStringRef category,
                                   CFStringRef name, Boolean create, CFURLRef *outURL)
{
    if (outURL)
        *outURL = nullptr;
    if (!product)
        return 1026;
    const char *folder = kindFolder(kind);
    if (!folder)
        return 1009;
    QString path = joinPath(makerRoot(domain), product->dataFolder);
    path = joinPath(path, QString::fromUtf8(folder));
    path = joinPath(path, ZNCFStringToQString(category));
    const QString file = ZNCFStringToQString(name);
    if (file.isEmpty())
        return folderURL(path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'), create, true, outURL);
    return folderURL(joinPath(path, file), create, false, outURL);
}

int ZNProductGetVemoUrlCopy(int domain, int kind, CFURLRef *outURL)
{
    if (outURL)
        *outURL = nullptr;
    if (kind < 0)
        return 1009;
    QString path = makerRoot(domain) + QLatin1Char('/');
    if (kind == 1)
        path += QStringLiteral("Work/");
    else if (kind > 1)
        path += QStringLiteral("Kind%1/").arg(kind);
    return folderURL(path, true, true, outURL);
}

// ---------------------------------------------------------------------------
// Local servers

namespace {

QString registrationPath(const ZNProduct *p, int selector)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return QStringLiteral("%1/corvel-ipc-%2-%3-%4").arg(dir).arg(p->id).arg(p->previous ? 26 : 27).arg(selector);
}

uint16_t fixedPort(const ZNProduct *p, int selector)
{
    return uint16_t((selector == 1 ? 53000 : 54000) + p->id);
}

bool processAlive(pid_t pid)
{
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

bool somethingListens(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

} // namespace

int ZNProductGetIPCPort(ZNProductRef product)
{
    return product ? fixedPort(product, 1) : 0;
}

int ZNProductGetIPCPort2(ZNProductRef product, int selector, int32_t *outValue, uint16_t *outPort)
{
    if (outValue)
        *outValue = 0;
    if (outPort)
        *outPort = 0;
    if (!product)
        return 1026;
    if (selector != 1 && selector != 2)
        return 1009;
    // The main program's own endpoint file first: it names the port and
    // the process of this launch, and a port is only given while that
    // process lives, so a client never takes whatever now listens on the
    // port of a program that has ended for the program.
    if (selector == 1) {
        uint16_t port = 0;
        int32_t pid = 0;
        if (ZNIPCReadEndpointFile(ZNCFStringToQString(product->name), &port, nullptr, &pid) == 0 && pid > 0 &&
            processAlive(pid_t(pid))) {
            if (outValue)
                *outValue = pid;
            if (outPort)
                *outPort = port;
            return 0;
        }
    }
    QFile reg(registrationPath(product, selector));
    if (reg.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> parts = reg.readAll().simplified().split(' ');
        if (parts.size() == 2) {
            const pid_t pid = pid_t(parts[0].toInt());
            const uint16_t port = uint16_t(parts[1].toUInt());
            if (processAlive(pid) && port) {
                if (outValue)
                    *outValue = int32_t(pid);
                if (outPort)
                    *outPort = port;
                return 0;
            }
        }
    }
    if (selector == 1)
        return 0;
    const uint16_t port = fixedPort(product, selector);
    if (somethingListens(port) && outPort)
        *outPort = port;
    return 0;
}

int ZNProductGetIPCPort(ZNProductRef product, int32_t *outPID, uint16_t *outPort)
{
    return ZNProductGetIPCPort2(product, 1, outPID, outPort);
}

int ZNProductRegisterIPCPort(ZNProductRef product, int selector, uint16_t port)
{
    if (!product)
        return 1026;
    if (selector != 1 && selector != 2)
        return 1009;
    QSaveFile f(registrationPath(product, selector));
    if (!f.open(QIODevice::WriteOnly))
        return 1002;
    f.write(QByteArray::number(qint64(::getpid())) + ' ' + QByteArray::number(port) + '\n');
    return f.commit() ? 0 : 1002;
}

void ZNProductUnregisterIPCPort(ZNProductRef product, int selector)
{
    if (product)
        QFile::remove(registrationPath(product, selector));
}

// The launch flags tell the original launcher how to place and activate the
// program's window; a desktop session does that itself, so they are ignored.
namespace {
QString gLaunchOverride;
}

void ZNProductSetLaunchProgram(const QString &program)
{
    gLaunchOverride = program;
}

int ZNProductLaunch(ZNProductRef product, CFArrayRef arguments, uint32_t, int32_t *outPID)
{
    if (outPID)
        *outPID = 0;
    if (!product)
        return 1026;
    if (!gLaunchOverride.isEmpty())
        return QFileInfo(gLaunchOverride).isExecutable() ? ZNProcessStartDetached(gLaunchOverride, arguments, outPID)
                                                          : 1059;
    const QString exec = ZNCFStringToQString(product->execName);
    const QString exeDir = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
    QString program = exeDir + QLatin1Char('/') + exec;
    if (!QFileInfo(program).isExecutable())
        program = QStandardPaths::findExecutable(exec);
    if (program.isEmpty())
        return 1059;
    return ZNProcessStartDetached(program, arguments, outPID);
}

// ---------------------------------------------------------------------------
// Editions

ZNProductEditionRef ZNProductGetEdition(ZNProductRef product, int editionNumber, int buildMode)
{
    if (!product || editionNumber < 1 || editionNumber > 5)
        return nullptr;
    return &product->editions[editionNumber - 1][buildMode == 1 ? 1 : 0];
}

int ZNProductEditionGetType(ZNProductEditionRef edition) { return fieldOf(edition, &ZNProductEdition::type); }
CFStringRef ZNProductEditionGetName(ZNProductEditionRef edition) { return fieldOf(edition, &ZNProductEdition::name); }
int ZNProductEditionGetNumber(ZNProductEditionRef edition) { return fieldOf(edition, &ZNProductEdition::number); }
