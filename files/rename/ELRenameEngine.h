#pragma once

// Turns naming templates into names. A template is literal text and tokens,
// a key in braces such as "{date_YYYY}" that stands for one value of one
// photo. expandTemplate gives a name (a base file name, a watermark text);
// applyTemplate gives a relative folder path whose levels come from the
// template's segments, where "(...{token})" groups several segments into one
// level.
//
// The tokens known so far are those of file names and folders: the file
// name group, the dates, the sequence and total numbers, and the pixel and
// export dimensions. An unknown key fails with 1025.
//
// One engine per naming run: its sequence and total feed the sequence
// tokens; the caller advances the sequence after each photo it named. Both
// operations are re-entrant.

#include "platform/qtcore/ZNQtPath.h"

#include <QtCore/QString>

#include <atomic>
#include <cstdint>

class ZNExploreBaseItem;

class ELRenameEngine
{
public:
    // The photo being named.
    class RenameEngineContext
    {
    public:
        RenameEngineContext() = default;
        RenameEngineContext(const RenameEngineContext &other);
        RenameEngineContext &operator=(const RenameEngineContext &other);
        ~RenameEngineContext();

        ZNExploreBaseItem *item() const { return mItem; }
        // Retains the new item (may be null) and releases the old one.
        void setItem(ZNExploreBaseItem *item);

        // The rendered output's rectangle when naming an export.
        int32_t outputX = 0, outputY = 0, outputWidth = 0, outputHeight = 0;
        // The longest name, in UTF-16 code units.
        int maxLength = 250;

    private:
        ZNExploreBaseItem *mItem = nullptr;
    };

    std::atomic<int> sequence{1};
    int total = 0;

    void advanceSequence() { sequence.fetch_add(1); }

    // One token's value, made fit for a file name (characters that cannot
    // stand in one become "-", blanks trimmed). 1025 for an unknown key,
    // 1026 for a photo token without a photo.
    int resolveToken(const QString &key, QString &value, const RenameEngineContext &context) const;

    // Name mode: on failure the output is left as it was.
    int expandTemplate(const QString &pattern, QString &out, const RenameEngineContext &context) const;
    // Path mode: the output is cleared first. A failing grouped segment
    // returns its code with an empty path; any other failing token adds
    // nothing, and the code of the last token is returned.
    int applyTemplate(const QString &pattern, ZNQtPath &out, const RenameEngineContext &context) const;
};
