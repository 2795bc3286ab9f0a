#pragma once

// Installs preset packages: ZIP archives (".znpreset") that bundle presets
// and extras (borders, textures, backgrounds, colour tables, brush shapes,
// watermarks, skies, double exposures, style-advisor data) for one or more
// of our products. The installer walks the archive's folders and copies each
// file into the support folder where the owning product keeps that kind of
// content, then tells the user how many files were installed and how many
// failed.
//
// Package layout: one top folder (the archive's first entry is never
// looked at), below it, at any depth, folders named after the kind of
// content, matched without regard to case:
//   Presets/<category>/<file>            by the file's extension, for every
//                                        product that takes that extension
//   Backgrounds|ColorTables|CustomBrushes|Watermarks/<category>/<file>
//   Borders|Textures|SunFlares|Skies|DoubleExposures/[<category>/...]
//                                        Small|Large/<file>
//   FilmGrains/<file>
//   StyleAdvisor/...                     style-advisor data, flattened
//   Global|User/<product>/<kind>/...     content for a named product
//
// A package is checked as a whole before anything is written: a damaged
// archive, one the reader does not support, or one with an entry whose name
// could lead outside the destination folders is refused with a message, and
// nothing is installed. An installed file replaces an older one of the same
// name in one step, so a failed copy leaves the older file in place.
//
// Everything is called on the GUI thread. While a package is unpacked the
// shared progress (VemoProgressMgr) runs its modal loop and the work runs on
// a thread of its own; a request that arrives meanwhile (for example through
// the local server) is dropped.
//
// Set-up by the program at start-up: setProductName (this program's product),
// setPluginExtensionsProvider (the document extensions of the loaded modules)
// and setShowLogHandler (opens the log file).

#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <atomic>
#include <functional>

class ZNQtPath;

class ELPresetPkgMgr : public QObject
{
    Q_OBJECT

public:
    // The implementation's own records: the products that take each kind of
    // content during a batch, and what became of one package.
    struct Tables;
    struct Outcome;

    // Made on first use; lives for the process.
    static ELPresetPkgMgr *sharedInstance();

    // Installs the packages in order as one batch, unless a batch is running
    // already (the request is then dropped without a message).
    //
    // askFirst: ask the user "Install ...?" (Yes/No, with the package's file
    // name) before each package. It must be true for every request that does
    // not come from the program's own command line: a second launch handing
    // files over the local server, a drop, an open command. A declined
    // package installs nothing, shows nothing more and is not an error; the
    // next package of the batch is still asked about. Packages named on the
    // program's own command line (the user started it with them) may pass
    // false.
    void installPresetPackages(const QStringList &packages, bool askFirst);

    // For drops: replaces the waiting list with these packages (it does not
    // append) and installs them 250 ms later, asking first.
    void installPackagesLater(const QList<ZNQtPath> &packages);

    // A batch is running.
    bool isInstalling() const;

    // This program's product (a product name of the registry); its folders
    // receive extras and style-advisor data. Hushline when never set.
    void setProductName(const QString &productName);
    QString productName() const;

    // Gives the lower-case document extensions of the loaded modules; a
    // product's presets are installed only when its preset extension is
    // among them. None installed: no module takes presets.
    void setPluginExtensionsProvider(std::function<QStringList()> provider);

    // Called when the user asks to see the log after a package had errors.
    // None installed: the product's log file is opened with the desktop's
    // viewer.
    void setShowLogHandler(std::function<void()> handler);

private slots:
    void installTimerSlot();

private:
    ELPresetPkgMgr();
    ~ELPresetPkgMgr() override;

    void installPackage(const QString &path, bool askFirst, const Tables &tables);
    void showRefusal(const QString &packageFileName, const Outcome &outcome);
    void showResults(const QString &packageName, int installed, int errors);

    mutable QMutex mSettingsMutex;
    QString mProductName;
    std::function<QStringList()> mPluginExtensions;
    std::function<void()> mShowLog;

    QStringList mPendingPackages;
    std::atomic<bool> mRunning{false};
};
