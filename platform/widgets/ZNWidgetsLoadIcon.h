#pragma once

// Loads an icon from a resource or file path. A path that does not exist
// gives a drawn stand-in glyph rather than a null icon (the matching symbol
// for the widget library's known image names, else a generic picture), so a
// missing image still shows as a button face instead of an empty one.

class QIcon;
class QString;

QIcon ZNWidgetsLoadIcon(const QString &resourcePath);
