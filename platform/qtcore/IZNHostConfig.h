#pragma once

// The product's feature set as the framework asks it: which product this is
// and what it offers. The application implements it once and hands it to the
// framework's models and controllers.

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

    virtual ZNProductRef product() const = 0;
    virtual CFStringRef productName() const = 0;
    virtual QString title() const = 0;
    virtual QString editionWord() const = 0;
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
    virtual bool hasRecommendedPresets() const = 0;
    virtual bool hasCloudSync() const = 0;
    virtual bool query121() const = 0;
    virtual QHash<QByteArray, QList<QByteArray>> supportedDocumentVersions() const = 0;
};
