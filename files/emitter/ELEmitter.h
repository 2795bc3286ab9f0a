#pragma once

// The application-wide signal emitter: parts of the program that change a
// shared setting emit here, and the views that depend on it listen here,
// so that neither needs to know the other.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QColor>

class ELEmitter : public QObject
{
    Q_OBJECT
public:
    // Created on first use, on the main thread; never destroyed.
    static ELEmitter *sharedInstance();

signals:
    void colorLabelChangedSignal();
    void browseTabPreferenceChangedSignal();
    void browseShowFolderPreviewsPrefsChanged();
    void groupRawPlusJpgPreferenceChangedSignal();
    void applicationBaseThemeChanged(const QString &theme);
    void previewBackgroundColorChanged(const QColor &color);
    void leftSidePanelExpanded(bool expanded);
    void rightSidePanelExpanded(bool expanded);

private:
    ELEmitter() = default;
};
