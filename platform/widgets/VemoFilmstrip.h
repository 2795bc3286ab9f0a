#pragma once

#include <QtCore/QStringList>
#include <QtWidgets/QListWidget>

// The strip of photo thumbnails under the module area: one row of items,
// scrolled sideways, each showing a photo's thumbnail and file name.
class VemoFilmstrip : public QListWidget
{
    Q_OBJECT
public:
    explicit VemoFilmstrip(QWidget *parent = nullptr);

    // The widget that goes into a layout or splitter.
    QWidget *viewWidget() { return this; }
    // Appends a photo unless it is already in the strip; returns its row.
    int addPhoto(const QString &path);
    QStringList photos() const;
    void selectPhoto(const QString &path);
};
