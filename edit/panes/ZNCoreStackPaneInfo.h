#pragma once

// One filter class a persona can show: how its panes are made, what the
// filter picker says of it, and how many live panes the persona has of it.
// Filed in the pane controller's registry under the bundle's class id.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

class ZNCoreStackPane;

class ZNCoreStackPaneInfo
{
public:
    // Makes a new pane (one reference, for the caller).
    using Factory = std::function<ZNCoreStackPane *()>;

    ZNCoreStackPaneInfo() = default;
    virtual ~ZNCoreStackPaneInfo();

    ZNCoreStackPaneInfo(const ZNCoreStackPaneInfo &) = delete;
    ZNCoreStackPaneInfo &operator=(const ZNCoreStackPaneInfo &) = delete;

    // False only for a single-instance class that already has a live pane.
    bool canCreatePane() const;
    // The factory's pane; every filed entry has a factory.
    ZNCoreStackPane *createPane() const;

    Factory paneFactory;
    QString name;
    QString description;
    QStringList keywords;
    QString thumbnailCopyright;
    int pickerGroup = 0;
    QString classID;
    // Live panes of the class in the controller that owns the entry.
    int paneCount = 0;
    bool singleInstance = false;
    // Panes of the class can be dragged to another place.
    bool moveable = false;
    bool hiddenFromPicker = false;
    // The container pane of the class can be selected.
    bool selectable = false;
    // Cleared by a persona for a class it shows but never offers for adding.
    bool listedInPicker = true;
};
