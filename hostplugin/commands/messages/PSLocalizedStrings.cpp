#include "hostplugin/commands/messages/PSLocalizedStrings.h"

#include "platform/core/ZNLog.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>

namespace {

struct TableEntry {
    int32_t language;
    int32_t id;
    const char16_t *text;
};

// The plug-in's string table.
constexpr TableEntry kTable[] = {
    {kPSLanguageUSEnglish, kPSStringRGBOnly, u"%@ supports 8 and 16 bit RGB Images only."},
    {kPSLanguageUSEnglish, kPSStringSupportedModes,
     u"%@ supports 8 and 16 bit RGB, CMYK Gray Scale, and Lab images only."},
    {kPSLanguageUSEnglish, kPSStringInUse,
     u"This plug-in is in use by another application. Please close it and try again."},
    {kPSLanguageUSEnglish, kPSStringCannotConnect,
     u"Could not connect to the helper application. Please check your firewall exclusions. Error = %d."},
    {kPSLanguageGerman, kPSStringRGBOnly, u"%@ unterstützt ausschließlich 8 und 16 Bit RGB-Bilder."},
    {kPSLanguageGerman, kPSStringSupportedModes,
     u"%@ unterstützt ausschließlich Bilder in RGB (8 und 16 Bit), CMYK-Graustufen und Lab."},
    {kPSLanguageGerman, kPSStringInUse,
     u"Das Plug-in wird von einer anderen Anwendung verwendet. Bitte schließen Sie die Anwendung und versuchen "
     u"Sie es erneut."},
    {kPSLanguageGerman, kPSStringCannotConnect,
     u"Es konnte keine Verbindung zum Hilfsprogramm hergestellt werden. Überprüfen Sie die "
     u"Firewall-Ausnahmeliste. Fehler = %d"},
};

struct KeyOrder {
    bool operator()(CFStringRef a, CFStringRef b) const { return CFStringCompare(a, b, 0) == kCFCompareLessThan; }
};

// English text to identifier, built at the first lookup; its keys are
// released when the library goes.
struct MessageTable {
    std::map<CFStringRef, int32_t, KeyOrder> map;
    MessageTable()
    {
        for (const TableEntry &entry : kTable) {
            if (entry.language != kPSLanguageUSEnglish)
                continue;
            const std::u16string_view text(entry.text);
            CFStringRef key = CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar *>(text.data()),
                                                           CFIndex(text.size()));
            if (key && !map.emplace(key, entry.id).second)
                CFRelease(key);
        }
    }
    ~MessageTable()
    {
        for (const auto &entry : map)
            CFRelease(entry.first);
    }
    MessageTable(const MessageTable &) = delete;
    MessageTable &operator=(const MessageTable &) = delete;
};

const std::map<CFStringRef, int32_t, KeyOrder> &messageTable()
{
    static const MessageTable table;
    return table.map;
}

const char16_t *findText(int32_t id, int32_t language)
{
    for (const TableEntry &entry : kTable)
        if (entry.id == id && entry.language == language)
            return entry.text;
    return nullptr;
}

struct Territory {
    const char *name;
    int sublanguage;
};
struct Language {
    const char *name;
    int32_t primary;
    Territory territories[4];
};
// The languages the plug-in may meet, with their regional forms.
constexpr Language kLanguages[] = {
    {"en", 0x09, {{"US", 1}, {"GB", 2}, {"AU", 3}, {"CA", 4}}},
    {"de", 0x07, {{"DE", 1}, {"CH", 2}, {"AT", 3}, {"LU", 4}}},
    {"fr", 0x0C, {{"FR", 1}, {"BE", 2}, {"CA", 3}, {"CH", 4}}},
    {"es", 0x0A, {{"ES", 3}, {"MX", 2}, {nullptr, 0}, {nullptr, 0}}},
    {"it", 0x10, {{"IT", 1}, {"CH", 2}, {nullptr, 0}, {nullptr, 0}}},
    {"ja", 0x11, {{"JP", 1}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0}}},
    {"nl", 0x13, {{"NL", 1}, {"BE", 2}, {nullptr, 0}, {nullptr, 0}}},
    {"pt", 0x16, {{"BR", 1}, {"PT", 2}, {nullptr, 0}, {nullptr, 0}}},
    {"zh", 0x04, {{"TW", 1}, {"CN", 2}, {nullptr, 0}, {nullptr, 0}}},
};

}  // namespace

int32_t PSLanguageIDFromLocaleName(const char *name)
{
    if (!name)
        return 0;
    // language[_territory][.codeset][@modifier], also with '-'.
    std::string_view text(name);
    text = text.substr(0, text.find_first_of(".@"));
    const size_t separator = text.find_first_of("_-");
    const std::string_view language = text.substr(0, separator);
    const std::string_view territory = separator == std::string_view::npos ? std::string_view()
                                                                           : text.substr(separator + 1);
    for (const Language &known : kLanguages) {
        if (language != known.name)
            continue;
        if (territory.empty())
            return known.primary;
        for (const Territory &t : known.territories)
            if (t.name && territory == t.name)
                return (t.sublanguage << 10) | known.primary;
        return (1 << 10) | known.primary;
    }
    return 0;
}

int32_t PSUserLanguageID()
{
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char *value = std::getenv(variable);
        if (value && *value)
            return PSLanguageIDFromLocaleName(value);
    }
    return 0;
}

std::u16string LoadStringForLanguage(void *, int32_t id, int32_t language)
{
    const char16_t *text = findText(id, language);
    if (!text && (language & ~0x3FF))
        text = findText(id, language & 0x3FF);
    return text ? std::u16string(text) : std::u16string();
}

CFStringRef PSGetLocalizedStringForLanguage(CFStringRef key, int32_t language)
{
    if (!key)
        return nullptr;
    const auto &table = messageTable();
    auto it = table.find(key);
    if (it == table.end()) {
        ZNLog("WARNING: Missing string: '%@'.", key);
        return static_cast<CFStringRef>(CFRetain(key));
    }
    std::u16string text = LoadStringForLanguage(nullptr, it->second, language);
    if (text.empty())
        text = LoadStringForLanguage(nullptr, it->second, kPSLanguageUSEnglish);
    return CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar *>(text.data()),
                                        CFIndex(text.size()));
}

CFStringRef GetLocalizedString(CFStringRef key)
{
    const int32_t language = PSUserLanguageID();
    return PSGetLocalizedStringForLanguage(key, language);
}
