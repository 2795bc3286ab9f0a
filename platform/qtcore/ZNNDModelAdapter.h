#pragma once

// The presets a preset browser shows, read from the preset folders on disk.
//
// Each preset folder holds one sub-folder per category (nested folders are
// sub-categories) and, in them, one file per preset. A category is known by
// its path relative to its preset folder, "/"-separated, so that a category
// of the same name in the user's and the factory folder is one category
// holding the presets of both. A preset is known by its file path relative
// to its preset folder. Files lying directly in a preset folder belong to
// no category and are not listed.
//
// A preset's thumbnail is the image file next to it with the same base name
// (".png", ".jpg" or ".jpeg"); without one, the photo the browser currently
// shows (setPhotoData) stands in for it.

#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QImage>

class IZNHostConfig;
class ZNNDService;
class ZNNDModelAdapterListener;

class ZNNDModelAdapter : public QObject
{
    Q_OBJECT
public:
    // The kinds of model a browser controller asks an adapter for.
    enum ModelKind {
        kModelKindPresets = 8,
        kModelKindStyles = 128,
    };
    // What label() answers.
    enum LabelKind {
        kLabelIdentifier = 1,   // the key's text
        kLabelPath = 2,         // the folder or file on disk (the first one for a category)
        kLabelDisplayName = 3,  // the name shown in the browser
    };

    struct Category
    {
        ZNExploreKey key;       // container key: the relative folder path
        QString label;          // the folder's name
        ZNExploreKey parent;    // invalid for a top-level category
        QStringList folders;    // every folder merged into this category
    };
    struct Preset
    {
        QByteArray id;          // relative file path
        QString name;           // the file's base name
        QString path;           // absolute file path
        ZNExploreKey category;
    };

    explicit ZNNDModelAdapter(IZNHostConfig *hostConfig, QObject *parent = nullptr);
    ~ZNNDModelAdapter() override;

    IZNHostConfig *hostConfig() const { return mHostConfig; }
    virtual int modelKind() const { return kModelKindPresets; }

    // Folders read by reload(), in order; an empty list (the default) means
    // the product's own preset folders (presetFolders()).
    void setPresetFolders(const QStringList &folders);
    // The folders in use: the ones set, else those of the settings service
    // when it is running (user, common, factory), else the product's user and
    // system data folders' "Presets".
    virtual QStringList presetFolders() const;
    // File suffixes (without the dot, compared without case) that are
    // presets. An empty list takes every file that is not a thumbnail image.
    void setPresetExtensions(const QStringList &extensions);
    virtual QStringList presetExtensions() const;

    // Reads the folders again and emits modelChanged. Missing folders are
    // skipped; always 0.
    int reload();
    // Reloads (on this object's thread) whenever the service reports a
    // preset or category change (202 to 206), until destroyed or called
    // with null; a reference to the service is kept meanwhile.
    void followService(ZNNDService *service);

    // Categories in display order: parents before children, names in the
    // installed preset order (ZNPresetManager).
    QList<Category> categories() const { return mCategories; }
    // The direct children of a category; an invalid key gives the top level.
    QList<Category> childCategories(const ZNExploreKey &parent) const;
    bool hasCategory(const ZNExploreKey &key) const;
    // Null when the key names no category.
    const Category *category(const ZNExploreKey &key) const;
    // The presets directly in a category, in the installed preset order.
    QList<Preset> presets(const ZNExploreKey &category) const;
    // Null when the id names no preset.
    const Preset *preset(const QByteArray &id) const;

    // The label of a category or a preset key; empty for an unknown key or
    // kind.
    QString label(const ZNExploreKey &key, int kind) const;

    QImage thumbnail(const Preset &preset) const;

    // The photo that the browser's thumbnails are shown for; null clears it.
    void setPhotoData(const QImage *photo);
    bool hasPhotoData() const { return !mPhoto.isNull(); }
    QImage photoData() const { return mPhoto; }

signals:
    void modelChanged();
    void photoDataChanged();

protected:
    // The product's data folders with the given sub-folder appended: the
    // per-user one, then the system one. Empty without a product.
    QStringList productFolders(const QString &subFolder) const;
    const QStringList &explicitFolders() const { return mFolders; }
    bool hasExplicitExtensions() const { return mExtensionsSet; }

private:
    void scanFolder(const QString &root, const QString &dir, const ZNExploreKey &parent);
    bool isPresetFile(const QString &suffix) const;

    IZNHostConfig *mHostConfig;
    QStringList mFolders;
    QStringList mExtensions;
    bool mExtensionsSet = false;
    QList<Category> mCategories;
    QList<Preset> mPresets;
    QImage mPhoto;
    ZNNDService *mFollowed = nullptr;
    ZNNDModelAdapterListener *mListener = nullptr;
};
