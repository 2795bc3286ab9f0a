// The plug-in's user messages in the user's language.

#include "DocBuilderTestSupport.h"
#include "hostplugin/commands/messages/PSLocalizedStrings.h"
#include "platform/core/ZNLog.h"

#include <QtCore/QStringList>

#include <cstdlib>
#include <optional>

namespace {

constexpr const char *kInUse = "This plug-in is in use by another application. Please close it and try again.";

// Sets the locale variables for the length of a test and puts them back.
struct LocaleScope {
    std::optional<std::string> saved[3];
    static constexpr const char *kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    explicit LocaleScope(const char *lang)
    {
        for (int i = 0; i < 3; ++i) {
            if (const char *v = std::getenv(kNames[i]))
                saved[i] = v;
            ::unsetenv(kNames[i]);
        }
        if (lang)
            ::setenv("LANG", lang, 1);
    }
    ~LocaleScope()
    {
        for (int i = 0; i < 3; ++i) {
            if (saved[i])
                ::setenv(kNames[i], saved[i]->c_str(), 1);
            else
                ::unsetenv(kNames[i]);
        }
    }
};

std::string localized(const char *english)
{
    PSOwnedString key(CFStringCreateWithCString(nullptr, english, kCFStringEncodingUTF8));
    PSOwnedString text(GetLocalizedString(key.get()));
    return toUTF8(text.get());
}

}  // namespace

TEST(LocalizedStrings, TextInTheUsersLanguageElseEnglish)
{
    struct Case {
        const char *locale;
        const char *expected;
    };
    const Case cases[] = {
        {"de_DE.UTF-8",
         "Das Plug-in wird von einer anderen Anwendung verwendet. Bitte schließen Sie die Anwendung und versuchen Sie "
         "es erneut."},
        {"de", "Das Plug-in wird von einer anderen Anwendung verwendet. Bitte schließen Sie die Anwendung und "
               "versuchen Sie es erneut."},
        {"fr_FR.UTF-8", kInUse},
        {"en_US.UTF-8", kInUse},
        {nullptr, kInUse},
        {"C", kInUse},
    };
    for (const Case &c : cases) {
        LocaleScope scope(c.locale);
        EXPECT_EQ(localized(kInUse), c.expected) << (c.locale ? c.locale : "(none)");
    }
    LocaleScope german("de_AT.UTF-8");
    EXPECT_EQ(localized("Could not connect to the helper application. Please check your firewall exclusions. "
                        "Error = %d."),
              "Es konnte keine Verbindung zum Hilfsprogramm hergestellt werden. Überprüfen Sie die "
              "Firewall-Ausnahmeliste. Fehler = %d");
}

TEST(LocalizedStrings, UnknownKeyIsLoggedAndReturned)
{
    LocaleScope scope("de_DE.UTF-8");
    ZNLogCapture::start();
    ZNLogCapture::clear();
    // Keys are compared exactly: a different case is not the message.
    const char *key = "this plug-in is in use by another application. Please close it and try again.";
    EXPECT_EQ(localized(key), key);
    const QString log = ZNLogCapture::lines().join('\n');
    ZNLogCapture::stop();
    EXPECT_TRUE(log.contains(QString("WARNING: Missing string: '%1'.").arg(key))) << log.toStdString();
    EXPECT_EQ(GetLocalizedString(nullptr), nullptr);
}

TEST(LocalizedStrings, TableByLanguage)
{
    EXPECT_EQ(LoadStringForLanguage(nullptr, kPSStringRGBOnly, kPSLanguageGerman),
              u"%@ unterstützt ausschließlich 8 und 16 Bit RGB-Bilder.");
    // A regional German finds the neutral German text.
    EXPECT_EQ(LoadStringForLanguage(nullptr, kPSStringRGBOnly, 0x0407),
              u"%@ unterstützt ausschließlich 8 und 16 Bit RGB-Bilder.");
    EXPECT_EQ(LoadStringForLanguage(nullptr, kPSStringSupportedModes, kPSLanguageUSEnglish),
              u"%@ supports 8 and 16 bit RGB, CMYK Gray Scale, and Lab images only.");
    EXPECT_TRUE(LoadStringForLanguage(nullptr, kPSStringRGBOnly, 0x040C).empty());
    EXPECT_TRUE(LoadStringForLanguage(nullptr, 24580, kPSLanguageUSEnglish).empty());
    EXPECT_EQ(PSLanguageIDFromLocaleName("de_CH.UTF-8@euro"), 0x0807);
    EXPECT_EQ(PSLanguageIDFromLocaleName("xx_YY"), 0);
}
