#pragma once

// The home module as the module manager sees it: the photo suite's plug-in
// object for the home page. It describes the module (its id, name, button
// and shortcut) and follows its activations. The home page's view and
// controller, its four menus, the address of its web content and the
// hand-over of the photo chosen on it are left out: they come with the home
// controller.

#include "platform/tyl/TYLPluginBase.h"

class HomePlugin : public TYLPluginBase
{
    Q_OBJECT
public:
    explicit HomePlugin(QObject *parent = nullptr);
    ~HomePlugin() override;

    int describe(TYLPluginInfo &info) override;
};
