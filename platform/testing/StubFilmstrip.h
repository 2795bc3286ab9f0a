#pragma once

// A filmstrip that does nothing: an empty strip with no selection, for
// tests that stand in a filmstrip and override only the calls they watch.

#include "platform/tyl/TYLFilmstrip.h"

#include <QtCore/QList>

#include <functional>
#include <vector>

class StubFilmstrip : public TYLFilmstrip
{
public:
    ZNExploreKey containerKey() override { return ZNExploreKey(); }
    void setLeader(IFilmstripLeader *) override {}
    void setCellStyle(VemoBrowserTheme *) override {}
    VemoBrowserTheme *cellStyle() override { return nullptr; }
    void setExpanded(bool) override {}
    void setSelection(const ZNExploreKey &, const std::vector<ZNExploreKey> &) override {}
    void selectionKeys(ZNExploreKey &, std::vector<ZNExploreKey> &) override {}
    ZNExploreKey mostSelectedKey() override { return ZNExploreKey(); }
    std::vector<ZNExploreKey> sortedSelectionKeys() override { return {}; }
    void ensureItemsVisible(const std::vector<ZNExploreKey> &, const ZNExploreKey &) override {}
    bool isExpanded() override { return false; }
    bool selectAll() override { return false; }
    bool clearSelection() override { return false; }
    void deselectMostSelected() override {}
    void selectItem(const ZNExploreKey &) override {}
    void setSettingsForPhoto(const ZNExploreKey &, ZNNDPresetWrapper *) override {}
    void setPhotoThumbnail(const ZNExploreKey &, ZNNDPresetWrapper *) override {}
    void setPhotoThumbnail(const ZNExploreKey &, VemoBrowserPreviewParams *) override {}
    void reprocessPreview(const ZNExploreKey &) override {}
    void updateItemMetaData(const ZNExploreKey &) override {}
    int deleteSelection(TYLUndoStack *, bool) override { return 0; }
    int setSelectionRating(TYLUndoStack *, int) override { return 0; }
    int setSelectionColor(TYLUndoStack *, int) override { return 0; }
    void setClient(TYLPluginInterface *, TYLUndoStack *, IZNNDProgressProvider *) override {}
    void selectPreviousItem() override {}
    void selectNextItem() override {}
    void rotate90CW() override {}
    void rotate90CCW() override {}
    void setSelectionChangePolicy(std::function<bool(int)>) override {}
    bool connectItemsInitialized(QObject *, const char *) override { return false; }
    bool disconnectItemsInitialized(QObject *, const char *) override { return false; }
    void createPhotoVersion(std::vector<ZNExploreKey> &, const QList<const __CFData *> &) override {}
    void horizontallyCenterSelection() override {}
    void setUserFlag(TYLUndoStack *, int) override {}
    void setContext(const QString &) override {}
    void setVisibilityCallback(std::function<void(bool)>) override {}
    void setDisplayProfile(const QString &) override {}
    void setMetadata(const ZNExploreKey &, const BItemMetadataParams &) override {}
};
