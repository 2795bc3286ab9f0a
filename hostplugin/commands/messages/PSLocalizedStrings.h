#pragma once

// The plug-in's user messages in the user's language. Code names each
// message by its US English text; the text shown comes from the plug-in's
// own string table (compiled into the library), in the user's language
// when the table has it, else in US English.

#include "platform/corefoundation/CFString.h"

#include <cstdint>
#include <string>

// Identifiers of the messages in the string table.
enum : int32_t {
    kPSStringRGBOnly = 24576,
    kPSStringSupportedModes = 24577,
    kPSStringInUse = 24578,
    kPSStringCannotConnect = 24579,
};
// Language identifiers of the table: US English and (neutral) German.
inline constexpr int32_t kPSLanguageUSEnglish = 1033;
inline constexpr int32_t kPSLanguageGerman = 7;

// The text of key in the user's language, or key itself (retained, after
// a warning in the log) when the table does not know it; null for null.
// The caller releases the result.
CFStringRef GetLocalizedString(CFStringRef key);
// The same for an explicit language identifier.
CFStringRef PSGetLocalizedStringForLanguage(CFStringRef key, int32_t language);

// The text of id in language; when the table has no text in that exact
// language, the text of its neutral language (a regional German finds the
// German text). Empty when neither exists. module is not used: the table
// is part of the library.
std::u16string LoadStringForLanguage(void *module, int32_t id, int32_t language);

// The user's language identifier from the locale (LC_ALL, LC_MESSAGES,
// LANG, in that order): neutral for a bare language ("de" gives 7),
// regional with a territory ("de_DE" gives 0x0407); 0 when there is none
// or the language is not known.
int32_t PSUserLanguageID();
// The identifier of one locale name such as "de_DE.UTF-8" (0 unknown).
int32_t PSLanguageIDFromLocaleName(const char *name);
