#include "app/shell/ELHostConfig.h"

#include "app/shell/ELApplication.h"
#include "app/shell/ELUtils.h"
#include "platform/core/ZNProcess.h"
#include "platform/core/ZNProcessInit.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/core/ZNProduct.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/qtcore/ZNQtPathUtils.h"
#include "platform/qtcore/ZNQtStringUtils.h"
#include "platform/qtcore/services/ZNCoreContext.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/PCModel.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>

CFStringRef gHostProductName = nullptr;
QByteArray gCurrentSettingsKey;

const char *const kELDocPluginIDEditModule = "com.corvel.doc.process";
const char *const kELDocPluginIDEffects = "com.corvel.doc.effects";
const char *const kELDocPluginIDHDR = "com.corvel.doc.hdr";
const char *const kELDocPluginIDPortrait = "com.corvel.doc.portrait";
const char *const kELDocPluginIDHushline = "com.corvel.doc.hushline";
const char *const kELDocPluginIDSkyReplacement = "com.corvel.doc.sky";

const char *const ELHostConfig::kResourcePath = ":/ExactoLayers/HostConfig";

namespace {

// Free editions are only defined for the free effects product; store builds
// only for editions of the store type.
constexpr int kEditionTypeStore = 1;
constexpr int kEditionTypeFree = 4;

QByteArray pluginID(const char *id)
{
    return QByteArray(id);
}

} // namespace

ELHostConfig *ELHostConfig::sharedInstance()
{
    // Created on the main thread before any other thread exists; never
    // destroyed, so late readers at exit still find it.
    static ELHostConfig *instance = new ELHostConfig;
    return instance;
}

ELHostConfig::ELHostConfig()
    : firstModulePluginID(pluginID(ZNNDService::kZNTYLPluginIDHome))
{
}

ELHostConfig::~ELHostConfig()
{
    if (configuredProductName) {
        if (gHostProductName == configuredProductName)
            gHostProductName = nullptr;
        CFRelease(configuredProductName);
    }
}

int ELHostConfig::load()
{
    return loadFromFile(QString::fromLatin1(kResourcePath));
}

int ELHostConfig::loadFromFile(const QString &path)
{
    CFDataRef data = nullptr;
    const int result = ELUtils::readFileData(path, data);
    if (result != 0)
        return result;
    const QByteArray text(reinterpret_cast<const char *>(CFDataGetBytePtr(data)),
                          int(CFDataGetLength(data)));
    CFRelease(data);
    return loadText(text);
}

int ELHostConfig::loadText(const QByteArray &text)
{
    CFStringRef string = CFStringCreateWithBytes(kCFAllocatorDefault,
                                                 reinterpret_cast<const uint8_t *>(text.constData()),
                                                 text.size(), kCFStringEncodingUTF8, true);
    if (!string)
        return -1;
    CFArrayRef parts = CFStringCreateArrayBySeparatingStrings(kCFAllocatorDefault, string, CFSTR(","));
    CFRelease(string);
    if (!parts)
        return -1;
    // Only the number of fields is checked; the two markers are never read.
    if (CFArrayGetCount(parts) != 5) {
        CFRelease(parts);
        return -1;
    }
    const int productId = CFStringGetIntValue(static_cast<CFStringRef>(CFArrayGetValueAtIndex(parts, 1)));
    const int editionNumber = CFStringGetIntValue(static_cast<CFStringRef>(CFArrayGetValueAtIndex(parts, 2)));
    buildMode = CFStringGetIntValue(static_cast<CFStringRef>(CFArrayGetValueAtIndex(parts, 3)));
    CFRelease(parts);

    storeBuild = buildMode == 1;
    betaBuild = buildMode == 2;

    ZNProductRef found = ZNProductGetProductByID(productId);
    if (!found)
        return -1;
    // A configuration loaded over another starts from the defaults, so
    // that nothing of the earlier product carries over.
    autoUpdateAllowed = true;
    freeEdition = false;
    hasBrowseModule = false;
    firstModulePluginID = pluginID(ZNNDService::kZNTYLPluginIDHome);
    honoursConduitPsd = true;
    pluginsEnabled = true;
    productRef = found;
    CFStringRef name = ZNProductGetName(found);
    if (name)
        CFRetain(name);
    if (configuredProductName)
        CFRelease(configuredProductName);
    configuredProductName = name;
    productPluginID = QByteArray::fromStdString(ZNUtilsCFStringToStdString(ZNProductGetTYLPluginID(found)));
    editionRef = ZNProductGetEdition(found, editionNumber, buildMode);
    gHostProductName = configuredProductName;

    const int editionType = editionRef ? ZNProductEditionGetType(editionRef) : 0;
    if (editionType == kEditionTypeFree) {
        if (!isProduct(kZNProductExactoEffectsFree))
            return -1;
        freeEdition = true;
        firstModulePluginID = pluginID(ZNNDService::kZNTYLPluginIDBrowseLight);
    }
    if (storeBuild) {
        autoUpdateAllowed = false;
        if (editionType != kEditionTypeStore)
            return -1;
    }

    const bool suite = isProduct(kZNProductExactoPhotoSuite);
    const bool browser = isProduct(kZNProductBrowse);
    const bool keyword = isProduct(kZNProductKeyword);
    if (!freeEdition) {
        if (suite || browser || keyword)
            hasBrowseModule = true;
        else if (isProduct(kZNProductExactoLayers))
            firstModulePluginID = pluginID(ZNNDService::kZNTYLPluginIDExactoLayers);
        else
            firstModulePluginID = pluginID(ZNNDService::kZNTYLPluginIDBrowseLight);
    }
    offersExport = suite || isProduct(kZNProductResize) || browser || isProduct(kZNProductHDR)
                   || isProduct(kZNProductExactoPortrait) || keyword;
    if (browser || isProduct(kZNProductResize))
        honoursConduitPsd = false;
    if ((suite && editionType == kEditionTypeStore) || browser)
        pluginsEnabled = false;
    for (bool &available : languageAvailable)
        available = true;

    PCModel::setUnsupportedBundles(this);
    buildDocumentVersionTables();
    loaded = true;
    return 0;
}

int ELHostConfig::productNumber() const
{
    return productRef ? ZNProductGetID(productRef) : 0;
}

ZNProductRef ELHostConfig::product() const { return productRef; }
CFStringRef ELHostConfig::productName() const { return configuredProductName; }

QString ELHostConfig::title() const
{
    QString text;
    if (isPremiumEdition()) {
        text = QStringLiteral("%1 Apex %2")
                   .arg(ZNCFStringToQString(ZNProductGetName(productRef)),
                        ZNCFStringToQString(ZNProductGetVersion(productRef)));
    } else if (productRef) {
        text = ZNCFStringToQString(ZNProductGetDisplayName(productRef));
    }
    if (betaBuild)
        text += QStringLiteral(" Beta");
    return text;
}

QString ELHostConfig::editionWord() const
{
    return isPremiumEdition() ? QStringLiteral("Apex") : QString();
}

QHash<QByteArray, QList<QByteArray>> ELHostConfig::supportedDocumentVersions() const
{
    return moduleDocumentVersions;
}

QString ELHostConfig::productVersion() const
{
    return productRef ? ZNCFStringToQString(ZNProductGetVersion(productRef)) : QString();
}

QString ELHostConfig::versionString() const
{
    QString version = productVersion();
    if (version.isEmpty())
        return version;
    const QStringList build = ZNCFStringToQString(ZNProcessGetBuildString()).split(QLatin1Char('.'));
    if (build.size() > 2 && !build.at(1).isEmpty())
        version += QLatin1Char('.') + build.at(1);
    return version;
}

QString ELHostConfig::productShortName() const
{
    switch (productNumber()) {
    case 1:
    case 2: return QStringLiteral("suite");
    case 3: return QStringLiteral("effects");
    case 4: return QStringLiteral("portrait");
    case 16: return QStringLiteral("hdr");
    case 18: return QStringLiteral("noise");
    case 19: return QStringLiteral("sky");
    case 20: return QStringLiteral("resize");
    case 22: return QStringLiteral("keyword");
    default: return QStringLiteral("unknown");
    }
}

QString ELHostConfig::execName() const
{
    return productRef ? ZNCFStringToQString(ZNProductGetExecName(productRef)) : QString();
}

CFStringRef ELHostConfig::editionName() const
{
    return editionRef ? ZNProductEditionGetName(editionRef) : nullptr;
}

CFStringRef ELHostConfig::settingsProductID() const
{
    if (configuredProductName && CFEqual(configuredProductName, kZNProductExactoPhotoSuite))
        return kZNProductExactoLayers;
    return configuredProductName;
}

QString ELHostConfig::userAppDataPath() const
{
    CFURLRef url = ZNQtPathUtils::getUserAppDataPathForProduct(configuredProductName);
    if (!url)
        return QString();
    const QString path = ZNQtStringUtils::createQStringFileSystemRepresentationFromCFUrlRef(url);
    CFRelease(url);
    return path;
}

int ELHostConfig::hostKind() const
{
    ELApplication *app = ELApplication::instance();
    return app ? app->hostKind() : 0;
}

bool ELHostConfig::showGpuPreferences() const
{
    return ZNCoreContext::showGpuPreferences();
}

// ---------------------------------------------------------------------------
// Document versions

namespace {

struct VersionEntry {
    int release;
    const char *label;
};

// Newest first; shared by every product's table.
const char *const kSharedLabels[] = {
    "2027", "2026.5", "2026.1 SkyMask2", "2026", "2025.2 AutoCrop / Mobile SAM", "2025",
    "2024.5 Performance / Segment Anything", "2024.3 Enable / Disable Groups", "2024", "2023.5", "2023",
};

QByteArray versionKey(const QByteArray &id, int release)
{
    return release == 0 ? id : id + QByteArray::number(release);
}

// newest: the release that gets the first shared label; then the older
// releases listed after the shared run.
void appendTable(QList<QPair<QByteArray, QString>> &out, const QByteArray &id, int newest,
                 std::initializer_list<VersionEntry> older)
{
    for (int i = 0; i < int(std::size(kSharedLabels)); ++i)
        out.append({versionKey(id, newest - i), QString::fromLatin1(kSharedLabels[i])});
    for (const VersionEntry &entry : older)
        out.append({versionKey(id, entry.release), QString::fromLatin1(entry.label)});
}

void appendSuite(QList<QPair<QByteArray, QString>> &out)
{
    appendTable(out, kELDocPluginIDEditModule, 17,
                {{6, "Suite 2022.1 User Snapshots."}, {5, "Suite 2022"}, {4, "Suite 2021"},
                 {3, "Suite 2020"}, {2, "Suite 2019"}, {0, "Suite 2018"}});
}
void appendEffects(QList<QPair<QByteArray, QString>> &out)
{
    appendTable(out, kELDocPluginIDEffects, 13, {{2, "2022.1 User Snapshots"}, {1, "2022"}, {0, "2021"}});
    out.append({versionKey(kELDocPluginIDEditModule, 2), QString()});
    out.append({versionKey(kELDocPluginIDEditModule, 0), QString()});
}
void appendHDR(QList<QPair<QByteArray, QString>> &out)
{
    appendTable(out, kELDocPluginIDHDR, 13, {{2, "2022.1 User Snapshots"}, {1, "2022"}, {0, "2021"}});
}
void appendPortrait(QList<QPair<QByteArray, QString>> &out)
{
    appendTable(out, kELDocPluginIDPortrait, 13, {{2, "2022.1 User Snapshots"}, {1, "2022"}, {0, "2021"}});
}
void appendHushline(QList<QPair<QByteArray, QString>> &out)
{
    appendTable(out, kELDocPluginIDHushline, 12, {{1, "2022.1 User Snapshots"}, {0, "2022"}});
}
void appendSky(QList<QPair<QByteArray, QString>> &out)
{
    appendTable(out, kELDocPluginIDSkyReplacement, 12, {{1, "2022"}});
}

} // namespace

void ELHostConfig::buildDocumentVersionTables()
{
    const bool suite = productIsPhotoSuite();
    if (suite || productIsEffects() || productIsHDR() || productIsPortrait() || productIsHushline()
        || productIsSkyReplacement()) {
        documentVersionLabels.clear();
        if (suite) {
            appendSuite(documentVersionLabels);
            appendEffects(documentVersionLabels);
            appendHDR(documentVersionLabels);
            appendPortrait(documentVersionLabels);
            appendHushline(documentVersionLabels);
        } else if (productIsEffects()) {
            appendEffects(documentVersionLabels);
        } else if (productIsHDR()) {
            appendHDR(documentVersionLabels);
        } else if (productIsPortrait()) {
            appendPortrait(documentVersionLabels);
        } else if (productIsHushline()) {
            appendHushline(documentVersionLabels);
        } else {
            appendSky(documentVersionLabels);
        }
        QList<QByteArray> keys;
        for (const auto &pair : documentVersionLabels)
            keys.append(pair.first);
        gCurrentSettingsKey = keys.value(0);
        moduleDocumentVersions.insert(pluginID(ZNNDService::kZNTYLPluginIDProcess), keys);
    }
    if (suite || productIsResize()) {
        QList<QByteArray> keys;
        const QByteArray id = pluginID(ZNNDService::kZNTYLPluginIDResize);
        for (int release = 11; release >= 0; --release)
            keys.append(versionKey(id, release));
        moduleDocumentVersions.insert(id, keys);
    }
}

QString ELHostConfig::documentVersionLabel(const QByteArray &key) const
{
    for (const auto &pair : documentVersionLabels) {
        if (pair.first == key)
            return pair.second;
    }
    return QString();
}

QList<QByteArray> ELHostConfig::processDocumentVersions() const
{
    if (productIsPhotoSuite())
        return moduleDocumentVersions.value(pluginID(ZNNDService::kZNTYLPluginIDProcess));
    if (moduleDocumentVersions.isEmpty())
        return {};
    return moduleDocumentVersions.constBegin().value();
}
