#pragma once

// An undoable save of a preset or style: redo saves (replacing a stored one
// of the same uuid), undo deletes it. Pushed on the module's undo stack.

#include "platform/core/ZNCoreRef.h"
#include "platform/qtcore/services/ZNNDPresetWrapper.h"

#include <QtCore/QString>
#include <QtGui/QUndoCommand>

class ZNNDService;

class ZNNDUndoCmdSaveSettings : public QUndoCommand {
public:
    // Keeps a copy of preset; service null means the shared service.
    ZNNDUndoCmdSaveSettings(ZNNDPresetWrapper *preset, const QString &sender, ZNNDService *service = nullptr,
                            QUndoCommand *parent = nullptr);
    ~ZNNDUndoCmdSaveSettings() override;

    void redo() override;
    void undo() override;
    // The result of the last redo or undo.
    int result() const { return mResult; }
    // The saved preset's uuid (given on the first redo when it had none).
    QByteArray uuid() const { return mPreset ? mPreset->uuid() : QByteArray(); }

private:
    ZNCoreRef<ZNNDPresetWrapper> mPreset;
    QString mSender;
    ZNNDService *mService;
    int mResult = 0;
};

// Exporting a preset writes a file and changes nothing to undo: redo writes
// the preset file, undo does nothing.
class ZNNDUndoCmdExportPreset : public QUndoCommand {
public:
    ZNNDUndoCmdExportPreset(ZNNDPresetWrapper *preset, const QString &path, QUndoCommand *parent = nullptr);
    void redo() override;
    void undo() override {}
    int result() const { return mResult; }

private:
    ZNCoreRef<ZNNDPresetWrapper> mPreset;
    QString mPath;
    int mResult = 0;
};
