#pragma once

// Small browse utilities shared across the program.

#include "platform/corefoundation/CFBase.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>

class BRBrowserTheme;
class ZNExplorePhoto;
class ZNNDPresetWrapper;

class BRUtils
{
public:
    // Reads a value of the application's settings by key; the application
    // installs it at start-up. Without one every read gives its default.
    using SettingsReader = std::function<QVariant(const QString &key, const QVariant &defaultValue)>;
    static void setSettingsReader(SettingsReader reader);

    // The user's browser theme (the theme named by the setting
    // "ThumbViewThemeLastStyle"), or the default theme with its fitting
    // from "BrowseGridCellStyle" (1 fill, otherwise fit) and captions
    // always shown. out gets one reference for the caller. 0, or the theme
    // store's error with out null.
    static int browserThemeCopy(BRBrowserTheme *&out);

    // Sets the catalog fields of photo that derive from its settings (null
    // settings: the photo has none): the settings bits (for now only
    // whether there are edits at all) and the last edit date, the time the
    // settings were stored (cleared without edits). The caller holds the
    // photo locked and stores it. 0; 1005 (logged) without a photo.
    static int updatePhotoFromSettings(const ZNNDPresetWrapper *settings, ZNExplorePhoto *photo);

    // Whether a photo's settings archive leaves it as shot: *outFlag starts
    // true and stays true for no archive, or one whose stacks hold no
    // filter at all. The archive is decoded as the editor would load it;
    // a decode failure is logged (unless 1007) and returned with the flag
    // true. Any thread.
    static int readSettingsArchiveFlag(CFDataRef archive, bool *outFlag);
};
