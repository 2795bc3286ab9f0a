#include "platform/widgets/VemoFilmstrip.h"

#include <QtCore/QFileInfo>
#include <QtGui/QIcon>
#include <QtGui/QImageReader>
#include <QtGui/QPixmap>

namespace {
constexpr int kThumbSize = 96;
}

VemoFilmstrip::VemoFilmstrip(QWidget *parent)
    : QListWidget(parent)
{
    setObjectName(QStringLiteral("VemoFilmstrip"));
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setMovement(QListView::Static);
    setIconSize(QSize(kThumbSize, kThumbSize));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMinimumHeight(kThumbSize + 40);
    setMaximumHeight(kThumbSize + 64);
    setSpacing(4);
}

int VemoFilmstrip::addPhoto(const QString &path)
{
    for (int row = 0; row < count(); ++row)
        if (item(row)->data(Qt::UserRole).toString() == path)
            return row;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid())
        reader.setScaledSize(full.scaled(kThumbSize, kThumbSize, Qt::KeepAspectRatio));
    const QImage thumb = reader.read();
    auto *entry = new QListWidgetItem(QFileInfo(path).fileName(), this);
    entry->setData(Qt::UserRole, path);
    entry->setToolTip(path);
    if (!thumb.isNull()) {
        // The selected photo keeps its true colours: the style would
        // otherwise tint a selected icon with the highlight colour.
        const QPixmap pixmap = QPixmap::fromImage(thumb);
        QIcon icon;
        icon.addPixmap(pixmap, QIcon::Normal);
        icon.addPixmap(pixmap, QIcon::Selected);
        entry->setIcon(icon);
    }
    return count() - 1;
}

QStringList VemoFilmstrip::photos() const
{
    QStringList result;
    for (int row = 0; row < count(); ++row)
        result.append(item(row)->data(Qt::UserRole).toString());
    return result;
}

void VemoFilmstrip::selectPhoto(const QString &path)
{
    for (int row = 0; row < count(); ++row)
        if (item(row)->data(Qt::UserRole).toString() == path)
            setCurrentRow(row);
}
