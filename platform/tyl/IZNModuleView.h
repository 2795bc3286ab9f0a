#pragma once

// The base of an editing module's view: a reference-counted QObject whose
// slots the window's menus and buttons reach. A module answers the slots it
// offers; the others do nothing.

#include "platform/core/CBaseCore.h"
#include "platform/qtcore/services/types/ZNPreviewZoomStop.h"

#include <QtCore/QObject>

class QWidget;

class IZNModuleView : public QObject, public CBaseCore
{
    Q_OBJECT
public:
    explicit IZNModuleView(QObject *parent = nullptr) : QObject(parent) {}
    ~IZNModuleView() override = default;

public slots:
    virtual void zoomFitSlot() {}
    virtual void setPreviewZoomSlot(ZNPreviewZoomStop inZoomStop) { (void)inZoomStop; }
    virtual void applySlot() {}
    virtual void cancelSlot() {}
    virtual void zoomInSlot() {}
    virtual void zoomOutSlot() {}
    virtual void zoomActualSizeSlot() {}
    virtual void onPreviewToggle() {}
    virtual void onTogglePreviewCompareMode() {}
    virtual void onTogglePreviewMapMode() {}
    virtual void onBlackBackgroundSlot() {}
    virtual void onDarkGrayBackgroundSlot() {}
    virtual void onLightGrayBackgroundSlot() {}
    virtual void onWhiteBackgroundSlot() {}
    virtual void selectLocalAdjustmentsTab() {}
    virtual void selectPortraitTab() {}
    virtual void setPreviewEnabled(bool inEnabled, bool inShowPopup)
    {
        (void)inEnabled;
        (void)inShowPopup;
    }
    virtual void onDocLoaded() {}
    virtual void debugCreateUndoDockWidget() {}
    virtual void debugCreateOverrideUndoDockWidget() {}
    virtual void toggleAutoHideToolOptionsBar() {}
    // A module that keeps a layers pane moves it into its own layout and
    // back out; the others keep nothing.
    virtual void nestLayersPane(QWidget *inLayersPane) { (void)inLayersPane; }
    virtual void unnestLayersPane() {}
};
