#pragma once

// The editor's signal relay: tools, panes, shortcuts and the controller talk
// through it without knowing each other. One lives for the whole process.

#include <QtCore/QObject>
#include <QtCore/QString>

class QShortcut;

class PCEmitter : public QObject
{
    Q_OBJECT
public:
    explicit PCEmitter(QObject *parent = nullptr) : QObject(parent) {}

    void emitPresetFolderChanged(const QString &category, const QString &preset)
    {
        emit presetFolderChanged(category, preset);
    }

signals:
    void brushSizeLarger();
    void brushSizeSmaller();
    void brushFeatherSofter();
    void brushFeatherHarder();
    void brushOpacityHarder();
    void brushOpacitySofter();
    void brushAngleIncrement();
    void brushAngleDecrement();
    void brushFlowIncrement();
    void brushFlowDecrement();
    void toggleBrushMode();
    void activateDevelopSliderExposure(QShortcut *inShortcut);
    void selectPanAndZoomTool();
    void presetFolderChanged(const QString &category, const QString &preset);
    void maskModeAltered(int code);
    void selectMaskBrushTool();
    void enableSuperSelectMaskTool(bool on);
    void enableSegmentAnythingTool(bool on);
    void enableAIQuickMaskTool(bool on);
    void enableSegmentAnythingMaskTool(bool on);
    void enableTransformTool(bool on);
    void enableRetouchTools(bool on);
    void clearOneShotToolSession();
    // The mask display and which mask tools the current target allows.
    void showHideMaskSignal(bool show);
    void enableMaskBrushTool(bool on);
    void enableChiselBrushTool(bool on);
    void enableBlurBrushTool(bool on);
    void enableMaskBugLinearTool(bool on);
    void enableMaskBugRadialTool(bool on);
    void enableRefineBrushTool(bool on);
    void enableQuickMaskTool(bool on);
    void enableLineMaskTool(bool on);
};
