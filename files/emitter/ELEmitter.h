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
    // A share job has its images ready (may come from the job's thread).
    void imagesReady();
    // The browse selection changed.
    void browseSelectionChanged();
    // The transform tool cannot act on several selected layers.
    void warnOfMultipleSelections();
    // The masking tool refused another mask bug: the document has its most.
    void warnOfMaxMaskBugs();
    // An editing module has loaded its document and is ready for input.
    void documentReadyForEditing();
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
