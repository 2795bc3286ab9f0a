#pragma once

// The product's feature set as the framework asks it: which product this is
// and what it offers. The application implements it once and hands it to the
// framework's models and controllers. The framework reaches the operations
// by position, so their order is fixed: never insert, remove or reorder one.
// The numbered ones are only asked by the framework, which alone knows what
// each of them enables.

#include "platform/core/ZNProduct.h"
#include "platform/corefoundation/CFBase.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

class IZNHostConfig
{
public:
    virtual ~IZNHostConfig() = default;

    // Identity.
    virtual ZNProductRef product() const = 0;
    virtual CFStringRef productName() const = 0;
    virtual QString title() const = 0;
    virtual QString editionWord() const = 0;

    // Product tests: each compares the configured product name with one
    // product of the family.
    virtual bool productIsPhotoSuite() const = 0;
    virtual bool isPremiumEdition() const = 0;
    virtual bool productIsMobile() const = 0;
    virtual bool productIsResize() const = 0;
    virtual bool productIsEffects() const = 0;
    virtual bool productIsHDR() const = 0;
    virtual bool productIsPortrait() const = 0;
    virtual bool productIsHushline() const = 0;
    virtual bool productIsSkyReplacement() const = 0;
    virtual bool productIsKeyword() const = 0;

    // Features offered by the configured product.
    virtual bool hasViewModeButtons() const = 0;
    virtual bool hasHomeModule() const = 0;
    virtual bool query17() const = 0;
    virtual bool query18() const = 0;
    virtual bool query19() const = 0;
    virtual bool query20() const = 0;
    virtual bool hasResizeModule() const = 0;
    virtual bool hasRestoreModule() const = 0;
    virtual bool hasLayersPanel() const = 0;
    virtual bool query24() const = 0;
    virtual bool query25() const = 0;
    virtual bool query26() const = 0;
    virtual bool query27() const = 0;
    virtual bool hasRecommendedPresets() const = 0;
    virtual bool hasCloudSync() const = 0;
    virtual bool query30() const = 0;
    virtual bool hasMergeLayersButton() const = 0;
    virtual bool hasAlignLayers() const = 0;
    virtual bool hasFillLayers() const = 0;
    virtual bool query34() const = 0;
    virtual bool query35() const = 0;
    virtual bool query36() const = 0;
    virtual bool query37() const = 0;
    virtual bool query38() const = 0;
    virtual bool query39() const = 0;
    virtual bool query40() const = 0;
    virtual bool query41() const = 0;
    virtual bool query42() const = 0;
    virtual bool query43() const = 0;
    virtual bool query44() const = 0;
    virtual bool query45() const = 0;
    virtual bool query46() const = 0;
    virtual bool query47() const = 0;
    virtual bool query48() const = 0;
    virtual bool query49() const = 0;
    virtual bool query50() const = 0;
    virtual bool query51() const = 0;
    virtual bool hasShareMenu() const = 0;
    virtual bool query53() const = 0;
    virtual bool query54() const = 0;
    virtual bool query55() const = 0;
    virtual bool query56() const = 0;
    virtual bool query57() const = 0;
    virtual bool query58() const = 0;
    virtual bool query59() const = 0;
    virtual bool query60() const = 0;
    virtual bool query61() const = 0;
    virtual bool query62() const = 0;
    virtual bool query63() const = 0;
    virtual bool query64() const = 0;
    virtual bool query65() const = 0;
    virtual bool query66() const = 0;
    virtual bool query67() const = 0;
    virtual bool query68() const = 0;
    virtual bool query69() const = 0;
    virtual bool query70() const = 0;
    virtual bool query71() const = 0;
    virtual bool query72() const = 0;
    virtual bool query73() const = 0;
    virtual bool query74() const = 0;
    virtual bool query75() const = 0;
    virtual bool query76() const = 0;
    virtual bool query77() const = 0;
    virtual bool query78() const = 0;
    virtual bool query79() const = 0;
    virtual bool query80() const = 0;
    virtual bool query81() const = 0;
    virtual bool query82() const = 0;
    virtual bool query83() const = 0;
    virtual bool query84() const = 0;
    virtual bool query85() const = 0;
    virtual bool query86() const = 0;
    virtual bool query87() const = 0;
    virtual bool query88() const = 0;
    virtual bool query89() const = 0;
    virtual bool query90() const = 0;
    virtual bool query91() const = 0;
    virtual bool query92() const = 0;
    virtual bool query93() const = 0;
    virtual bool query94() const = 0;
    virtual bool query95() const = 0;
    virtual bool query96() const = 0;
    virtual bool query97() const = 0;
    virtual bool query98() const = 0;
    virtual bool query99() const = 0;
    virtual bool query100() const = 0;
    virtual bool query101() const = 0;
    virtual bool query102() const = 0;
    virtual bool query103() const = 0;
    virtual bool query104() const = 0;
    virtual bool query105() const = 0;
    virtual bool query106() const = 0;
    virtual bool query107() const = 0;
    virtual bool query108() const = 0;
    virtual bool query109() const = 0;
    virtual bool query110() const = 0;
    virtual bool query111() const = 0;
    virtual bool query112() const = 0;
    virtual bool query113() const = 0;
    virtual bool query114() const = 0;
    virtual bool query115() const = 0;
    virtual bool query116() const = 0;
    virtual bool query117() const = 0;

    // False when the item (a 36-character id) is withheld from this product.
    virtual bool isItemAvailable(const QString &itemID) const = 0;
    virtual bool query119() const = 0;
    virtual bool hasSnapshots() const = 0;
    virtual bool query121() const = 0;
    virtual bool query122() const = 0;

    // Module plug-in id -> the document-version keys the product can read, newest first.
    virtual QHash<QByteArray, QList<QByteArray>> supportedDocumentVersions() const = 0;
};
