#pragma once

// Where the editor's layers pane lives, and the requests of the view and
// the controller that reach it. Placement 0 is a floating tool window, 1 the
// editor's right panel above the persona pages, 2 the host's left panel
// above its stacked widget. The placement, visibility and expansion are
// kept in the run's settings.
//
// This is the placement controller's small form: the pane is made and
// taken down at its place, and the view's forwarders reach it; the
// floating window's hiding while the application is inactive, auto
// collapse and the splitter state come with the full pane.

#include "platform/core/CBaseCore.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <vector>

class PCController;
class PCView;
class PCViewLayersContainer;
class QWidget;
class ZNCoreStackBundle;
class ZNCoreStackChangeMsg;
class ZNCoreStackLayer;
class ZNCoreStackNode;

// One change of the document model as the view and the layers pane get
// it: 1 layer removed, 2 layer added, 3 layer changed, 4 layer moved, 6 the
// layer's own settings changed, 7 a bundle of a layer changed.
struct PCDocModelChange
{
    int kind = 0;
    ZNCoreStackLayer *layer = nullptr;
    ZNCoreStackBundle *bundle = nullptr;
    // The bundle is the layer's own (its blending), not a filter.
    bool layerBundle = false;
    int index = -1;
};

class PCDocModelChangeMsg
{
public:
    QString context;
    std::vector<PCDocModelChange> changes;
};

class PCViewLayers : public QObject, public CBaseCore
{
    Q_OBJECT
public:
    // Settings keys.
    static constexpr const char *kNestLocationKey = "LayersPaneNestLocation";
    static constexpr const char *kVisibleKey = "LayersPaneVisible";
    static constexpr const char *kExpandedKey = "LayersPaneExpanded";
    static constexpr const char *kAutoCollapseKey = "LayersPaneAutoCollapse";

    explicit PCViewLayers(PCView *view);
    ~PCViewLayers() override;

    void setController(PCController *controller);
    PCController *controller() const { return mController; }
    void detach();

    // The pane, wherever it is; null when none exists.
    PCViewLayersContainer *pane() const;
    QWidget *floatingWindow() const { return mFloating; }
    PCViewLayersContainer *nestedPane() const { return mNested; }

    // Forwarders to the pane; 0 and nothing done without one.
    int loadLayers();
    int showLayers();
    int hideLayers();
    int clearLayers();
    int processDocModelChange(const PCDocModelChangeMsg &msg);
    int processStackChange(const ZNCoreStackChangeMsg &msg);
    int refreshLayerPanes();
    void updateLayerPane(ZNCoreStackNode *node);
    void presentPaneTarget(ZNCoreStackBundle *target);
    void refreshAllLayerPanes();
    int layerCount() const;
    void setExpanded(bool expanded);
    bool isExpanded() const;

    // Shows the pane at the stored placement (made there when missing) or
    // takes it down; the visibility is stored.
    int setVisible(bool visible);
    // The nested pane is usable in modes 0 and 2 only.
    void setEditMode(int mode);
    // The stored placement, 2 read as 1 where the left panel is not the
    // product's.
    int nestLocation() const;
    bool storedVisible() const;

private:
    bool leftPlacementAllowed() const;
    int createNested(int placement);
    void destroyNested();
    int createFloating();
    void destroyFloating();
    void storeBool(const char *key, bool value);

    PCView *mView;
    QPointer<PCController> mController;
    QPointer<PCViewLayersContainer> mNested;
    QPointer<QWidget> mFloating;
    int mNestedPlacement = 0;
};
