#pragma once

// A host configuration for the edit module's tests: every answer empty
// except the two products the module tells apart.

#include "platform/qtcore/IZNHostConfig.h"

class PCTestHostConfig : public IZNHostConfig
{
public:
    bool hushline = true;
    bool suite = false;

    ZNProductRef product() const override { return {}; }
    CFStringRef productName() const override { return {}; }
    QString title() const override { return {}; }
    QString editionWord() const override { return {}; }
    bool productIsPhotoSuite() const override { return suite; }
    bool isPremiumEdition() const override { return {}; }
    bool productIsMobile() const override { return {}; }
    bool productIsResize() const override { return {}; }
    bool productIsEffects() const override { return {}; }
    bool productIsHDR() const override { return {}; }
    bool productIsPortrait() const override { return {}; }
    bool productIsHushline() const override { return hushline; }
    bool productIsSkyReplacement() const override { return {}; }
    bool productIsKeyword() const override { return {}; }
    bool hasViewModeButtons() const override { return {}; }
    bool hasHomeModule() const override { return {}; }
    bool query17() const override { return {}; }
    bool query18() const override { return {}; }
    bool query19() const override { return {}; }
    bool query20() const override { return {}; }
    bool hasResizeModule() const override { return {}; }
    bool hasRestoreModule() const override { return {}; }
    bool hasLayersPanel() const override { return {}; }
    bool query24() const override { return {}; }
    bool query25() const override { return {}; }
    bool query26() const override { return {}; }
    bool query27() const override { return {}; }
    bool hasRecommendedPresets() const override { return {}; }
    bool hasCloudSync() const override { return {}; }
    bool query30() const override { return {}; }
    bool hasMergeLayersButton() const override { return {}; }
    bool hasAlignLayers() const override { return {}; }
    bool hasFillLayers() const override { return {}; }
    bool query34() const override { return {}; }
    bool query35() const override { return {}; }
    bool query36() const override { return {}; }
    bool query37() const override { return {}; }
    bool query38() const override { return {}; }
    bool query39() const override { return {}; }
    bool query40() const override { return {}; }
    bool query41() const override { return {}; }
    bool query42() const override { return {}; }
    bool query43() const override { return {}; }
    bool query44() const override { return {}; }
    bool query45() const override { return {}; }
    bool query46() const override { return {}; }
    bool query47() const override { return {}; }
    bool query48() const override { return {}; }
    bool query49() const override { return {}; }
    bool query50() const override { return {}; }
    bool query51() const override { return {}; }
    bool hasShareMenu() const override { return {}; }
    bool query53() const override { return {}; }
    bool query54() const override { return {}; }
    bool query55() const override { return {}; }
    bool query56() const override { return {}; }
    bool query57() const override { return {}; }
    bool query58() const override { return {}; }
    bool query59() const override { return {}; }
    bool query60() const override { return {}; }
    bool query61() const override { return {}; }
    bool query62() const override { return {}; }
    bool query63() const override { return {}; }
    bool query64() const override { return {}; }
    bool query65() const override { return {}; }
    bool query66() const override { return {}; }
    bool query67() const override { return {}; }
    bool query68() const override { return {}; }
    bool query69() const override { return {}; }
    bool query70() const override { return {}; }
    bool query71() const override { return {}; }
    bool query72() const override { return {}; }
    bool query73() const override { return {}; }
    bool query74() const override { return {}; }
    bool query75() const override { return {}; }
    bool query76() const override { return {}; }
    bool query77() const override { return {}; }
    bool query78() const override { return {}; }
    bool query79() const override { return {}; }
    bool query80() const override { return {}; }
    bool query81() const override { return {}; }
    bool query82() const override { return {}; }
    bool query83() const override { return {}; }
    bool query84() const override { return {}; }
    bool query85() const override { return {}; }
    bool query86() const override { return {}; }
    bool query87() const override { return {}; }
    bool query88() const override { return {}; }
    bool query89() const override { return {}; }
    bool query90() const override { return {}; }
    bool query91() const override { return {}; }
    bool query92() const override { return {}; }
    bool query93() const override { return {}; }
    bool query94() const override { return {}; }
    bool query95() const override { return {}; }
    bool query96() const override { return {}; }
    bool query97() const override { return {}; }
    bool query98() const override { return {}; }
    bool query99() const override { return {}; }
    bool query100() const override { return {}; }
    bool query101() const override { return {}; }
    bool query102() const override { return {}; }
    bool query103() const override { return {}; }
    bool query104() const override { return {}; }
    bool query105() const override { return {}; }
    bool query106() const override { return {}; }
    bool query107() const override { return {}; }
    bool query108() const override { return {}; }
    bool query109() const override { return {}; }
    bool query110() const override { return {}; }
    bool query111() const override { return {}; }
    bool query112() const override { return {}; }
    bool query113() const override { return {}; }
    bool query114() const override { return {}; }
    bool query115() const override { return {}; }
    bool query116() const override { return {}; }
    bool query117() const override { return {}; }
    bool isItemAvailable(const QString &itemID) const override { return {}; }
    bool query119() const override { return {}; }
    bool hasSnapshots() const override { return {}; }
    bool query121() const override { return {}; }
    bool query122() const override { return {}; }
    QHash<QByteArray, QList<QByteArray>> supportedDocumentVersions() const override { return {}; }
};
