#pragma once

// The dialog that lets the user choose one preset to delete from a list of
// presets by name. It only chooses; the owner deletes.

#include "platform/qtcore/services/ZNNDUtilities.h"

#include <QtCore/QByteArray>
#include <QtWidgets/QDialog>

class QDialogButtonBox;
class QListWidget;

class ZNCoreDeleteStyleDialog : public QDialog
{
    Q_OBJECT
public:
    // Lists the presets of the iterator (walked from its start; null lists
    // nothing) by name; kindWord names them in the prompt. withFactory
    // false leaves built-in presets out.
    ZNCoreDeleteStyleDialog(QWidget *parent, ZNNDPresetIterator *presets, const QString &kindWord,
                            bool withFactory);

    // The id of the chosen preset; empty when none is chosen.
    QByteArray selectedStyle() const;
    QListWidget *list() const { return mList; }

private:
    QListWidget *mList = nullptr;
    QDialogButtonBox *mButtons = nullptr;
};
