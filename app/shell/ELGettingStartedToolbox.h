#pragma once

// The main window's companion for everything that greets, teaches or
// points the user somewhere: the one-time question whether module tips are
// wanted, the splash screen on demand, and the help pages of the maker's
// web site. The main window creates exactly one, as its child, and tells it
// when the application starts quitting; nothing new is shown after that.
//
// The start-up greetings, the cloud-sync introduction and the learning hub
// join it with the first-run, app-message and cloud-sync dialogs they show.

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>

class ZNSplashScreen;

class ELGettingStartedToolbox : public QObject
{
    Q_OBJECT
public:
    explicit ELGettingStartedToolbox(QObject *parent = nullptr);

    // The root address of the maker's web site, without a trailing slash;
    // empty (the default) opens no page.
    QString siteBase() const { return mSiteBase; }
    void setSiteBase(const QString &siteBase);

    // Whether the module's tips may be shown. Asks once per user ("Do You
    // Want to See Module Tips?"); declining marks every module's tips as
    // shown and leaves the home module's pending flag off.
    bool askShowModuleTips(const QString &moduleName);

    // The product card over the main window; a second request while one is
    // showing only beeps. Nothing once quitting.
    void showSplashScreen();
    ZNSplashScreen *splashScreen() const;

    // The user guides, video tutorials and the support request form; each
    // returns false when no address is configured or the desktop refused.
    bool openUserGuides();
    bool openVideos();
    bool openSupportRequest();
    // The address of a page of the web site with its query; empty when no
    // site is configured.
    QUrl pageUrl(const QString &path, const QString &query = QString()) const;

    // The learning hub: "TestGuidehallUrl" when set (as it is, without a
    // query), else the site's hub page with the product and version.
    QUrl learningHubUrl() const;

    void setQuitting() { mQuitting = true; }
    bool isQuitting() const { return mQuitting; }

private:
    bool openPage(const QUrl &url) const;

    QString mSiteBase;
    bool mQuitting = false;
    QPointer<ZNSplashScreen> mSplash;
};
