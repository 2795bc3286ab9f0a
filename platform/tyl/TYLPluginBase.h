#pragma once

// The base of the program's module objects: a QObject that implements the
// plug-in interface's bookkeeping. It keeps the host and the settings store
// given at startup, the module's page (its view) and whether the module is
// active. Subclasses describe themselves and add their work around the
// base's operations.

#include "platform/tyl/TYLPluginInterface.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

class QWidget;

class TYLPluginBase : public QObject, public TYLPluginInterface
{
    Q_OBJECT
public:
    explicit TYLPluginBase(QObject *parent = nullptr);
    ~TYLPluginBase() override;

    TYLHost *host() const { return mHost; }
    TYLSettings *settings() const { return mSettings; }
    // The module's page; null until the module made one.
    QWidget *view() const;
    bool isActive() const { return mActive; }

    // Keeps host and settings; 0.
    int startup(TYLHost *host, TYLSettings *settings) override;
    // Marks the module active; 0.
    int activate(TYLRunInfo &runInfo) override;
    // Marks the module inactive; 0.
    int deactivate(TYLRunInfo &runInfo, ELPluginDeactivateInfo &info) override;

protected:
    void setView(QWidget *view);
    // Forgets the settings store (it is not the module's to delete).
    void clearSettings() { mSettings = nullptr; }

private:
    TYLHost *mHost = nullptr;
    TYLSettings *mSettings = nullptr;
    QPointer<QWidget> mView;
    bool mActive = false;
};
