#pragma once

// The main window's filmstrip as the modules see it: a reference-counted
// wrapper around the window's strip and its controller. It forwards the
// selection, keyboard and look operations to the controller, keeps the
// context's selection rule (with a context set, the strip never ends with
// nothing selected), and tells an interested module when the window shows
// or hides the strip. The strip is not owned and may go first; every
// operation then does nothing.

#include "platform/core/CBaseCore.h"

#include <QtCore/QObject>
#include <QtCore/QPoint>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>

class QKeyEvent;
class VemoFilmstrip;
class VemoFilmstripController;
struct VemoFilmstripTheme;

class ELFilmstrip : public QObject, public CBaseCore
{
    Q_OBJECT
public:
    // The strip's controller must exist already.
    explicit ELFilmstrip(VemoFilmstrip *strip);

    VemoFilmstrip *strip() const;

    void setDisplayProfile(const QString &profileName);
    // The look of the strip's cells.
    void setBrowserTheme(const VemoFilmstripTheme &theme);
    void setCellStyle(const VemoFilmstripTheme &theme) { setBrowserTheme(theme); }
    // The strip's current look; the default look without a controller.
    VemoFilmstripTheme cellStyle() const;

    // False only when the strip shows no photo.
    bool hasItems() const;
    bool selectAll();
    bool clearSelection();
    // Only when more than one photo is selected: the most selected one
    // leaves the selection.
    void deselectMostSelected();
    // Only while the strip's view takes input.
    void selectPreviousItem();
    void selectNextItem();
    void horizontallyCenterSelection();

    void setSelectionChangePolicy(std::function<bool(int)> policy);
    void setKeyOverride(std::function<bool(QKeyEvent *)> keyOverride);
    // A non-empty context installs the rule that the selection never
    // becomes empty; an empty one removes every rule.
    void setContext(const QString &context);

    void setVisibilityCallback(std::function<void(bool)> callback);
    // The main window calls this after showing or hiding the strip.
    void notifyVisibilityChanged(bool visible);

signals:
    // A right click on the strip: the place for the strip's context menu,
    // in global coordinates.
    void contextMenuRequested(const QPoint &globalPos);

public slots:
    void onRightClickSlot(QPoint posn);

protected:
    // Release deletes the object.
    ~ELFilmstrip() override;

private:
    VemoFilmstripController *controller() const;

    QPointer<VemoFilmstrip> mStrip;
    std::function<void(bool)> mVisibilityCallback;
};
