#pragma once

// The AI noise-reduction bundle (group PCModel::kGroupDenoiseAI): one item
// "ZNCoreFilterDenoiseAI" with the amounts of luminance and colour noise
// reduction, deblurring and sharpening (0..1), the style (0 low, 1 medium,
// 2 high) and the ids of the denoise and deblur models (0: none).
//
// The process-wide default style (start value 2) is what a new bundle, and
// a reset one, starts with.

#include "platform/qtcore/services/stack/ZNCoreStackBundle.h"

#include <QtCore/QString>

class ZNCoreStackItem;

class ZNCoreStackBundleDenoiseAI : public ZNCoreStackBundle
{
public:
    static constexpr const char kDenoiseMarketingName[] = "Hushline AI";
    static constexpr const char kDeblurMarketingName[] = "Hushline Deblur";

    // Parameter keys of the item.
    static constexpr const char *kLumaAmount = "LumaAmount";
    static constexpr const char *kChromaAmount = "ChromaAmount";
    static constexpr const char *kDeblurAmount = "DeblurAmount";
    static constexpr const char *kSharpenAmount = "SharpenAmount";
    static constexpr const char *kStyle = "Style";
    static constexpr const char *kDenoiseModelID = "DenoiseModelID";
    static constexpr const char *kDeblurModelID = "DeblurModelID";

    static int getDefaultStyle();
    // Clamped to 0..2.
    static void setDefaultStyle(int style);
    // Folder under which the models' files lie (one sub-folder per model);
    // defaults to "Models" in the application's data folder.
    static void setModelsFolder(const QString &folder);
    static QString modelsFolder();

    ZNCoreStackBundleDenoiseAI();

    ZNCoreStackItem *denoiseItem() const;
    // 0 when no model is chosen.
    int denoiseID() const;
    int deblurID() const;
    // True when the bundle is on and has a model to run.
    bool isAdjustable() const;
    // The chosen denoise model's folder ("denoise-<id>"), or the deblur
    // model's when only that is chosen; empty without a model.
    QString resourcePath() const;

    int reset() override;
};
