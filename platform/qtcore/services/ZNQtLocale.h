#pragma once

// The interface language of the run.
//
// Stand-in: answers from Qt's default locale, which the start-up's locale
// step sets; the outside class's language table, preferred-language lookup
// and initialisation are left out.

class ZNQtLocale
{
public:
    static bool isGermanLanguage();
    static bool isEnglish();
};
