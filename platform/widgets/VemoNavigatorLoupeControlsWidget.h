#pragma once

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

class QLabel;
class ZNCoreView;
class ZNCoreViewController;
class ZNCoreViewControllerNav;

// The navigator tab of the loupe pane: the navigator view (the whole photo
// with the main view's region over it) and the main view's magnification.
// The magnification text follows the main view through a short timer, so
// that a burst of zoom steps redraws it once.
class VemoNavigatorLoupeControlsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VemoNavigatorLoupeControlsWidget(QWidget *parent = nullptr);
    ~VemoNavigatorLoupeControlsWidget() override;

    // Binds the navigator to the main view: the navigator controller gets
    // this widget's view, follows the main controller's region and pans it.
    // 1026 when either controller is missing; else 0.
    int init(ZNCoreViewController *viewController, ZNCoreViewControllerNav *navController);

    ZNCoreView *navigatorView() const { return mView; }
    // "Fit" or the magnification in percent.
    QString magnificationText() const;
    bool isRefreshPending() const { return mRefreshTimer.isActive(); }

    // Stops every loupe's pending refresh for good, as the application
    // quits; harmless when no loupe exists.
    static void shutdownAppQuit();
    // Lets refreshes run again after shutdownAppQuit, for tests.
    static void resetForTesting();

private:
    void scheduleRefresh();
    void refresh();

    ZNCoreView *mView;
    QLabel *mMagLabel;
    QTimer mRefreshTimer;
    QPointer<ZNCoreViewController> mViewController;
};
