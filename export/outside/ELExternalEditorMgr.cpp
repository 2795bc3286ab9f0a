#include "export/outside/ELExternalEditorMgr.h"

#include "platform/core/ZNLog.h"

ELExternalEditorMgr *ELExternalEditorMgr::sharedInstance()
{
    static ELExternalEditorMgr manager;
    return &manager;
}

void ELExternalEditorMgr::openInEditor(const QList<ZNPhotoLocation *> &locations, const QString &editorName)
{
    ZNLogUTF8("External editors: no editor named %s; %d photo(s) not opened.\n", editorName.toUtf8().constData(),
              int(locations.size()));
}
