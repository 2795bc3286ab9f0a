#pragma once

// What the scripting tests share: a test host with a few layers, the
// plug-in's entry state over it, and readable views of the events the
// host recorded.

#include "HostPluginTestSupport.h"
#include "hostplugin/testhost/THScripting.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A host document with layers 2 ("Background", the background), 5 ("Sky")
// and 7 ("Text", the target), bottom to top.
struct ScriptSetup {
    std::unique_ptr<THHost> host;
    std::unique_ptr<EntryCall> entry;

    explicit ScriptSetup(int16_t mode = kPIModeRGBColor)
        : host(std::make_unique<THHost>(mode, 8, 6))
    {
        host->addLayer(2, u"Background", false, false);
        host->addLayer(5, u"Sky", true, false);
        host->addLayer(7, u"Text", true, false);
        model().backgroundID = 2;
        entry = std::make_unique<EntryCall>(*host);
    }
    ~ScriptSetup() { entry.reset(); }
    THScriptModel &model() { return host->script(); }

    // The events played, as readable codes.
    std::vector<std::string> events() const
    {
        std::vector<std::string> list;
        for (PIType e : host->script().events())
            list.push_back(THCode(e));
        return list;
    }
    std::vector<uint32_t> layerIDs() const
    {
        std::vector<uint32_t> ids;
        for (const auto &l : host->layers())
            ids.push_back(l->id);
        return ids;
    }
    // Every descriptor and reference the plug-in made is freed again.
    void expectNothingLeft() const
    {
        EXPECT_EQ(host->liveDescriptors, 0);
        EXPECT_EQ(host->liveReferences, 0);
        EXPECT_EQ(host->liveZStrings, 0);
    }
};

// The keys of a recorded descriptor in the order they were put.
inline std::vector<std::string> keysOf(const THDescriptor &d)
{
    std::vector<std::string> keys;
    for (PIType k : d.keys())
        keys.push_back(THCode(k));
    return keys;
}

// The first form of the reference under key ("" when there is none), as
// "<kind> <class> <a> <b>" with codes where they are codes.
inline std::string referenceUnder(const THDescriptor &d, PIType key)
{
    auto it = d.values.find(key);
    if (it == d.values.end() || !it->second.reference || it->second.reference->forms.empty())
        return "";
    const THReference::Form &f = it->second.reference->forms.front();
    std::string text = THCode(f.kind) + " " + THCode(f.desiredClass);
    if (f.kind == PIFourCC("Enmr"))
        text += " " + THCode(f.a) + " " + THCode(f.b);
    else if (f.kind == PIFourCC("prop"))
        text += " " + THCode(f.a);
    else if (f.kind == PIFourCC("name"))
        text += " " + f.name;
    else if (f.kind != PIFourCC("Clss"))
        text += " " + std::to_string(f.a);
    return text;
}
