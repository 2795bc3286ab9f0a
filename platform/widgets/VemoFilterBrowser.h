#pragma once

#include "platform/widgets/VemoPresetBrowser.h"

// The browser of filter styles: a preset browser whose categories are the
// filters. A list-only browser always shows the list and ignores view-mode
// changes, for the narrow places it is embedded in.
class VemoFilterBrowser : public VemoPresetBrowser
{
    Q_OBJECT
public:
    VemoFilterBrowser(QWidget *parent = nullptr, Qt::WindowFlags flags = {}, bool listOnly = false);

    bool isListOnly() const { return mListOnly; }
    void setViewMode(int mode) override;

private:
    bool mListOnly;
};
