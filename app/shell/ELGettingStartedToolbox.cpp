#include "app/shell/ELGettingStartedToolbox.h"

#include "app/settings/ELSettings.h"
#include "app/shell/ELHostConfig.h"
#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/ZNQtSysInfo.h"
#include "platform/widgets/VemoMessageBox.h"
#include "platform/widgets/ZNSplashScreen.h"
#include "platform/widgets/ZNWidgetsActiveMainWindow.h"

#include <QtCore/QUrlQuery>
#include <QtGui/QCursor>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <QtWidgets/QWidget>

namespace {

const char kHasAskedUserToShowTips[] = "HasAskedUserToShowTips";
const char kShownTipsInHomeModule[] = "ShownTipsInHomeModule";
const char kTestGuidehallUrl[] = "TestGuidehallUrl";
// The modules whose tips a "no" to the question settles for good.
const char *const kShownTipsKeys[] = {
    "ShownTipsBrowse", "ShownTipsDevelop", "ShownTipsLocal",  "ShownTipsEffects",
    "ShownTipsSky",    "ShownTipsPortrait", "ShownTipsResize", "ShownTipsRestore",
};
// The help desk's form for support requests.
const char kSupportFormNumber[] = "360000232371";

QUrlQuery productQuery()
{
    QUrlQuery query;
    const ELHostConfig *config = ELHostConfig::sharedInstance();
    query.addQueryItem(QStringLiteral("product"), config->productShortName());
    query.addQueryItem(QStringLiteral("version"), config->versionString());
    if (ZNQtSysInfo::isWinPlatform() && qApp && qApp->devicePixelRatio() == 2.0)
        query.addQueryItem(QStringLiteral("res"), QStringLiteral("highdpi"));
    return query;
}

} // namespace

ELGettingStartedToolbox::ELGettingStartedToolbox(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("mGettingStartedToolbox"));
}

void ELGettingStartedToolbox::setSiteBase(const QString &siteBase)
{
    mSiteBase = siteBase;
    while (mSiteBase.endsWith(QLatin1Char('/')))
        mSiteBase.chop(1);
}

bool ELGettingStartedToolbox::askShowModuleTips(const QString &moduleName)
{
    ELSettings *settings = ELSettings::sharedInstance();
    if (!settings)
        return true;
    if (settings->boolValue(kHasAskedUserToShowTips, false))
        return true;

    const QMessageBox::StandardButton answer = VemoMessageBox::question(
        ZNWidgetsActiveMainWindow(), tr("Do You Want to See Module Tips?"),
        tr("Would you like to see helpful tips the first time you use each module or feature? These can help you "
           "learn to use the %1 module.")
            .arg(moduleName),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    bool show = true;
    if (answer == QMessageBox::No) {
        for (const char *key : kShownTipsKeys)
            settings->setValue(key, true);
        // For the home module the flag means that its tips are still due.
        settings->setValue(kShownTipsInHomeModule, false);
        show = false;
    }
    settings->setValue(kHasAskedUserToShowTips, true);
    return show;
}

ZNSplashScreen *ELGettingStartedToolbox::splashScreen() const
{
    return mSplash;
}

void ELGettingStartedToolbox::showSplashScreen()
{
    if (mQuitting)
        return;
    if (mSplash) {
        QApplication::beep();
        return;
    }
    QWidget *window = ZNWidgetsActiveMainWindow();
    QScreen *screen = window ? window->screen() : QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect target = window ? window->geometry() : (screen ? screen->geometry() : QRect());

    const ELHostConfig *config = ELHostConfig::sharedInstance();
    auto *splash = new ZNSplashScreen(config->productName(), screen, config->editionWord());
    mSplash = splash;
    splash->destroyWhenHidden();
    splash->show();
    splash->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, splash->size(), target));
}

QUrl ELGettingStartedToolbox::pageUrl(const QString &path, const QString &query) const
{
    if (mSiteBase.isEmpty())
        return QUrl();
    QUrl url(mSiteBase + path);
    if (!query.isEmpty())
        url.setQuery(query);
    return url;
}

bool ELGettingStartedToolbox::openPage(const QUrl &url) const
{
    return url.isValid() && !url.isEmpty() && QDesktopServices::openUrl(url);
}

bool ELGettingStartedToolbox::openUserGuides()
{
    // Translatable, so that a translation may point to a localised page.
    return openPage(pageUrl(tr("/user-guides/")));
}

bool ELGettingStartedToolbox::openVideos()
{
    return openPage(pageUrl(tr("/videos/")));
}

bool ELGettingStartedToolbox::openSupportRequest()
{
    return openPage(pageUrl(tr("/hc/en-us/requests/new"),
                            QStringLiteral("ticket_form_id=") + QLatin1String(kSupportFormNumber)));
}

QUrl ELGettingStartedToolbox::learningHubUrl() const
{
    if (const ELSettings *settings = ELSettings::sharedInstance()) {
        const QString test = settings->value(kTestGuidehallUrl).toString();
        if (!test.isEmpty())
            return QUrl(test);
    }
    QUrl url = pageUrl(QStringLiteral("/learning-hub/"));
    if (url.isEmpty())
        return url;
    url.setQuery(productQuery());
    if (url.isValid())
        ZNLogWithParams(3, static_cast<const char *>(nullptr), 0, "Learning Hub URL: %s",
                        url.toString().toLocal8Bit().constData());
    return url;
}
