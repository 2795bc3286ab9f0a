#pragma once

// The 36-pixel strip across the top of the preview view that holds the
// options bar of the current tool (brush size, modes, sliders...). It has
// one page per kind of module (browse, edit, resize); each page holds a
// stack for the tool's nested tools and one for its options bar, whose
// current widgets the module's tool view controller picks.
//
// Two placements:
//  - overlay (auto-hide): the container is the first widget of the preview
//    view's stacked layout, over the photo; the bar slides in when the
//    pointer enters the strip and slides out two seconds after it left;
//  - docked: the container sits above the preview view in the view's parent
//    layout and the bar is always shown.
// Auto-hide is the user's setting "AutoHideToolOptionsBar2", read each
// time; a module can dock the container whatever the setting says.
//
// While the pointer is on the bar the preview view is told so
// (ZNCoreView::enterToolbar / leaveToolbar / setInToolbar), so that its
// tools do not act as if the pointer were over the photo.
//
// The browse page never shows the container. GUI thread only.

#include "platform/widgets/ZNCoreView.h"

#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

class QMouseEvent;
class QStackedLayout;
class QVBoxLayout;
class VemoFrame;
class VemoSlideAnimation;
class VemoStackedWidget;

class ELToolOptionsBarContainer : public QWidget
{
    Q_OBJECT
public:
    enum Page : int { kBrowsePage = 0, kEditPage = 1, kResizePage = 2 };

    static constexpr int kBarHeight = 36;
    static constexpr int kSlideMs = 150;
    static constexpr int kHideDelayMs = 2000;

    // The main window passes no parent: attachToCoreView places the
    // container.
    explicit ELToolOptionsBarContainer(QWidget *parent = nullptr);
    ~ELToolOptionsBarContainer() override;

    // Keeps the preview view, its stacked layout, its parent widget and that
    // parent's vertical layout, and places the container by the auto-hide
    // setting. A view without a layout of its own is given a stacked layout
    // that stacks its children over it, so that the overlay placement has
    // somewhere to go.
    void attachToCoreView(ZNCoreView *view);
    ZNCoreView *coreView() const { return mCoreView; }

    // The page stacks handed to the tool view controllers.
    VemoStackedWidget *nestedToolsStack(Page page) const;
    VemoStackedWidget *toolOptionsStack(Page page) const;

    void showBrowsePage();
    void showEditPage();
    void showResizePage();
    Page currentPage() const;

    // Whether the active module wants the bar; only auto-hide honours it.
    void setBarShown(bool shown);
    // Stores the setting and moves the container to its placement.
    void setAutoHide(bool on);
    // Not docked and the setting on.
    bool isAutoHideActive() const;
    void setDocked(bool docked);
    bool isDocked() const { return mDocked; }

    // The bar frame, and whether it stands (or is sliding to stand) at its
    // shown position.
    VemoFrame *barFrame() const { return mContents; }
    bool isBarAtShownPosition() const { return mBarShown; }

    // How long the bar stays after the pointer left it; kHideDelayMs unless
    // a test shortens it.
    void setHideDelay(int ms);
    int hideDelay() const;

public slots:
    void onMouseMoveCoreView(QMouseEvent *event);
    void onTimeOut();

protected:
    // Where the pointer is now, in screen coordinates.
    virtual QPoint pointerPos() const;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildForm();
    static bool autoHideSetting();
    void applyAutoHide(bool autoHide);
    // Hidden on the browse page; else per auto-hide and the bar-wanted flag.
    void updateVisibility(bool autoHide);
    void showBarNow();
    void hideBarNow();
    void slideIn();
    void slideOut();
    void trackCoreViewMouse(bool on);
    // Out of the strip for good: the hide timer under auto-hide, tracking
    // off, the view told.
    void pointerLeftForGood();
    QRect globalRect() const;
    void setShownIfPlaced(bool shown);
    void showToolPage(Page page);

    VemoFrame *mContents = nullptr;
    VemoStackedWidget *mPages = nullptr;
    VemoStackedWidget *mNestedTools[3] = {};
    VemoStackedWidget *mToolOptions[3] = {};

    QPointer<ZNCoreView> mCoreView;
    QPointer<QStackedLayout> mViewLayout;
    QPointer<QWidget> mViewParent;
    QPointer<QVBoxLayout> mParentLayout;

    VemoSlideAnimation *mSlide = nullptr;
    QTimer mHideTimer;
    bool mBarShown = false;
    bool mDocked = false;
    bool mBarWanted = true;
    bool mPointerInside = false;
    // Live while the pointer is tracked through the view's mouse moves; the
    // view's own mouse-tracking state is given back afterwards.
    QMetaObject::Connection mMouseConnection;
    bool mViewHadMouseTracking = false;
};
