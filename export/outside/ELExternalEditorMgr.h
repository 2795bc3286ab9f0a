#pragma once

// The external editors that photos can be handed to, as the export's
// "open in application" action sees them. This edition knows no editors
// yet: the list is empty, so opening in an editor by name opens nothing.

#include <QtCore/QList>
#include <QtCore/QString>

class ZNPhotoLocation;

class ELExternalEditorMgr
{
public:
    // The process-wide manager, made on first use; never null.
    static ELExternalEditorMgr *sharedInstance();

    int editorCount() const { return 0; }
    // Opens the locations in the editor with that display name; nothing
    // happens when no editor has it (always, for now). The locations are
    // not retained.
    void openInEditor(const QList<ZNPhotoLocation *> &locations, const QString &editorName);

private:
    ELExternalEditorMgr() = default;
};
