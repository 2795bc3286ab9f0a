#include "app/mainwindow/ELMainWindow.h"

#include "app/settings/ELSettings.h"
#include "app/shell/ELHostConfig.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QLabel>

ELMainWindow::ELMainWindow(ZNBackgroundTaskMgr *backgroundTaskMgr, ELToolbox *toolbox, QWidget *parent)
    : QMainWindow(parent)
    , m_backgroundTaskMgr(backgroundTaskMgr)
    , m_toolbox(toolbox)
{
    setObjectName(QStringLiteral("ELMainWindow"));
}

ELMainWindow::~ELMainWindow() = default;

int ELMainWindow::initializeWindow()
{
    setWindowTitle(ELHostConfig::sharedInstance()->title());
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        const QSize size = available.size() * 0.8;
        setGeometry(QRect(available.center() - QPoint(size.width() / 2, size.height() / 2), size));
    } else {
        resize(1280, 800);
    }
    return 0;
}

int ELMainWindow::appDidFinishLaunching()
{
    auto *placeholder = new QLabel(ELHostConfig::sharedInstance()->title(), this);
    placeholder->setAlignment(Qt::AlignCenter);
    setCentralWidget(placeholder);
    return 0;
}

void ELMainWindow::updatePluginsFeature()
{
    m_pluginsEnabled = ELHostConfig::sharedInstance()->pluginsEnabled;
}

void ELMainWindow::shutdown()
{
    m_shuttingDown = true;
    // The event loop has ended, so the store's deferred write will not run:
    // write the file here.
    if (ELSettings *settings = ELSettings::sharedInstance()) {
        settings->writeCachedGroup();
        settings->flush();
    }
}

void ELMainWindow::onLogoutAndQuitApp()
{
    close();
}
