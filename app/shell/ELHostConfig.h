#pragma once

// Which product of the family this build is, in which edition and build mode,
// and every answer that follows from it. Read once at start-up from the
// embedded configuration text, before any other thread runs; afterwards it is
// only read, without a lock.

#include "platform/core/ZNProduct.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/qtcore/IZNHostConfig.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>

// The configured product name; the source name of most log calls.
extern CFStringRef gHostProductName;
// The newest document-version key: photo settings are read and written under it.
extern QByteArray gCurrentSettingsKey;

// Module identifiers recorded in documents, used in document-version keys.
extern const char *const kELDocPluginIDEditModule;
extern const char *const kELDocPluginIDEffects;
extern const char *const kELDocPluginIDHDR;
extern const char *const kELDocPluginIDPortrait;
extern const char *const kELDocPluginIDHushline;
extern const char *const kELDocPluginIDSkyReplacement;

class ELHostConfig : public IZNHostConfig
{
public:
    static ELHostConfig *sharedInstance();
    // The configuration text as embedded in the program.
    static const char *const kResourcePath;

    // A fresh, unloaded record; the program uses sharedInstance(), tests make
    // their own.
    ELHostConfig();
    ~ELHostConfig() override;

    // Reads kResourcePath. 0 on success, the file error code when the text
    // cannot be read, else -1 (see loadText).
    int load();
    int loadFromFile(const QString &path);
    // Parses one configuration line "<marker>,<product>,<edition>,<mode>,<marker>".
    int loadText(const QByteArray &text);

    // IZNHostConfig
    ZNProductRef product() const override;
    CFStringRef productName() const override;
    QString title() const override;
    QString editionWord() const override;
    bool productIsPhotoSuite() const override;
    bool isPremiumEdition() const override;
    bool productIsMobile() const override;
    bool productIsResize() const override;
    bool productIsEffects() const override;
    bool productIsHDR() const override;
    bool productIsPortrait() const override;
    bool productIsHushline() const override;
    bool productIsSkyReplacement() const override;
    bool productIsKeyword() const override;
    bool hasRecommendedPresets() const override;
    bool hasCloudSync() const override;
    bool query121() const override;
    QHash<QByteArray, QList<QByteArray>> supportedDocumentVersions() const override;

    QByteArray firstModuleID() const { return firstModulePluginID; }
    QString productVersion() const;
    QString versionString() const;
    static QString releaseBranch() { return QStringLiteral("27.0"); }
    QString productShortName() const;
    QString execName() const;
    CFStringRef editionName() const;
    CFStringRef settingsProductID() const;
    QString userAppDataPath() const;
    bool isStoreBuild() const { return storeBuild; }
    int hostKind() const;
    bool showGpuPreferences() const;

    // Document versions.
    void buildDocumentVersionTables();
    QString documentVersionLabel(const QByteArray &key) const;
    QList<QByteArray> processDocumentVersions() const;

    // Public flags: read directly by the rest of the program, written only by
    // the load.
    bool loaded = false;
    CFStringRef configuredProductName = nullptr;
    ZNProductRef productRef = nullptr;
    ZNProductEditionRef editionRef = nullptr;
    int buildMode = 0;
    QByteArray productPluginID;
    bool autoUpdateAllowed = true;
    bool freeEdition = false;
    bool analyticsAllowed = true;
    bool storeBuild = false;
    bool betaBuild = false;
    bool hasBrowseModule = false;
    bool offersExport = false;
    bool languageAvailable[10] = {};
    QByteArray firstModulePluginID;
    bool honoursConduitPsd = true;
    bool pluginsEnabled = true;
    QHash<QByteArray, QList<QByteArray>> moduleDocumentVersions;
    QList<QPair<QByteArray, QString>> documentVersionLabels;

private:
    bool isProduct(CFStringRef name) const;
    int productID() const;

    ELHostConfig(const ELHostConfig &) = delete;
    ELHostConfig &operator=(const ELHostConfig &) = delete;
};
