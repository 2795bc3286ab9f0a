#pragma once

// The layers pane: the header "Layers" over the list of the document's
// layers, one row per layer in layer order, the target layer selected.
// Nested in a panel it sits above another widget in a vertical splitter.
// This is the pane's small form: it lists, selects and follows layer
// changes; blending, opacity and the layer buttons come with the full pane.

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class PCController;
class PCDocModelChangeMsg;
class QLabel;
class QListWidget;
class QSplitter;
class QVBoxLayout;
class ZNCoreStackBundle;
class ZNCoreStackChangeMsg;
class ZNCoreStackNode;

class PCViewLayersContainer : public QWidget
{
    Q_OBJECT
public:
    explicit PCViewLayersContainer(QWidget *parent = nullptr);
    ~PCViewLayersContainer() override;

    // Binds the pane to the editor controller; 1026 without one.
    int attach(PCController *controller);
    void detach();
    // With a widget the pane and the widget share a vertical splitter (the
    // widget below, stretched); without, the pane stands alone.
    void setNestedWidget(QWidget *widget);
    QWidget *nestedWidget() const { return mNested; }
    // Gives the nested widget back (its parent cleared); null when none.
    QWidget *takeNestedWidget();

    // Fills the list once from the document; 0.
    int loadLayers();
    void showLayers();
    void hideLayers();
    void clearLayers();
    // Rebuilds the list from the document; 0.
    int refreshLayerPanes();
    void refreshAllLayerPanes() { refreshLayerPanes(); }
    void updateLayerPane(ZNCoreStackNode *node);
    void presentPaneTarget(ZNCoreStackBundle *target);
    int processDocModelChange(const PCDocModelChangeMsg &msg);
    int processStackChange(const ZNCoreStackChangeMsg &msg);
    void refreshButtons();

    int layerCount() const;
    bool layersLoaded() const { return mLoaded; }
    QStringList layerNames() const;
    bool isExpanded() const { return mExpanded; }
    void setExpanded(bool expanded);
    void setShownByPlacement(bool shown) { mShownByPlacement = shown; }
    bool shownByPlacement() const { return mShownByPlacement; }
    void setAutoCollapse(bool on) { mAutoCollapse = on; }

private:
    void fillList();

    QPointer<PCController> mController;
    QVBoxLayout *mLayout = nullptr;
    QLabel *mHeader = nullptr;
    QListWidget *mList = nullptr;
    QPointer<QSplitter> mSplitter;
    QPointer<QWidget> mNested;
    bool mLoaded = false;
    bool mExpanded = true;
    bool mShownByPlacement = false;
    bool mAutoCollapse = false;
};
