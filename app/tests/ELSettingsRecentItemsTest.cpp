// The recent-photo list: its most-recent-first rule and cap, and what of it
// and of the last quick-export folder reaches the file.

#include "app/tests/ELSettingsFixture.h"

#include <string>
#include <vector>

namespace {

using RecentItems = ELSettingsFixture;

// Keys named by one letter each; "-" is the invalid key.
std::vector<ZNExploreKey> keys(const std::string &letters)
{
    std::vector<ZNExploreKey> out;
    for (char letter : letters)
        out.push_back(letter == '-' ? ZNExploreKey() : ZNExploreKey(QByteArray(1, letter)));
    return out;
}

std::string letters(const std::vector<ZNExploreKey> &list)
{
    std::string out;
    for (const ZNExploreKey &key : list)
        out += key.isValid() ? key.value().toStdString() : std::string("-");
    return out;
}

TEST_F(RecentItems, AddingPutsTheKeyFirstAndKeepsAtMostNine)
{
    struct Case {
        const char *before;
        char added; // '-' adds the invalid key
        const char *after;
    };
    const Case cases[] = {
        {"", 'a', "a"},
        {"abcde", 'd', "dabce"},               // moves to the front, the count stays
        {"abcdefghi", 'j', "jabcdefgh"},       // a full list drops its last entry
        {"abcdefghi", 'e', "eabcdfgh"},        // already there: one shorter
        {"abcdefghijkl", 'x', "xabcdefghijk"}, // a longer stored list shrinks by one
        {"abc", '-', "abc"},                   // an invalid key changes nothing
    };
    ELSettings *s = open();
    for (const Case &c : cases) {
        const std::vector<ZNExploreKey> before = keys(c.before);
        s->setRecentList2(QList<ZNExploreKey>(before.begin(), before.end()));
        s->addRecentItem(keys(std::string(1, c.added)).front());
        EXPECT_EQ(letters(s->recentPhotos()), c.after) << c.before << " + " << c.added;
    }
}

TEST_F(RecentItems, ReplacingKeepsTheGivenOrderWithoutRepeatsOrInvalidKeys)
{
    struct Case {
        const char *given;
        const char *kept;
    };
    const Case cases[] = {
        {"abcdefghijkl", "abcdefghi"}, // twelve distinct: the first nine
        {"aba", "ab"},
        {"a-b", "ab"},
        {"", ""},
    };
    ELSettings *s = open();
    for (const Case &c : cases) {
        s->setRecentPhotos(keys("xyz"));
        s->setRecentPhotos(keys(c.given));
        EXPECT_EQ(letters(s->recentPhotos()), c.kept) << c.given;
    }
    // The folders follow the same rule on their own list.
    s->setRecentFolders(keys("pqp"));
    s->addRecentFolderKey(keys("r").front());
    EXPECT_EQ(letters(s->recentFolders()), "rpq");
    EXPECT_EQ(letters(s->recentPhotos()), "");
}

TEST_F(RecentItems, RecentPhotosAndTheQuickExportFolderReachTheFile)
{
    ELSettings *s = open();
    s->setRecentPhotos(keys("cab"));
    s->setLastQuickExportDir(QStringLiteral("/photos/exports"));
    s->sync();

    ELSettings *reopened = open();
    EXPECT_EQ(letters(reopened->recentPhotos()), "cab");
    EXPECT_EQ(reopened->lastQuickExportDir(), QStringLiteral("/photos/exports"));
    EXPECT_EQ(onDisk(QStringLiteral("LastQuickExportDir")).toString(), QStringLiteral("/photos/exports"));
}

} // namespace
