// Settings values, presets and locale files are property lists: reading and
// writing them sits on start-up and preset browsing paths.
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFPropertyList.h"
#include "platform/corefoundation/CFString.h"

#include <benchmark/benchmark.h>

namespace {

CFDictionaryRef makeDictionary(int entries)
{
    CFMutableDictionaryRef dict = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                            &kCFTypeDictionaryValueCallBacks);
    for (int i = 0; i < entries; ++i) {
        CFStringRef key = CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("Key%d"), i);
        CFNumberRef value = CFNumberCreate(kCFAllocatorDefault, kCFNumberIntType, &i);
        CFDictionarySetValue(dict, key, value);
        CFRelease(key);
        CFRelease(value);
    }
    return dict;
}

void BM_PropertyListWrite(benchmark::State &state)
{
    CFDictionaryRef dict = makeDictionary(int(state.range(0)));
    for (auto _ : state) {
        CFDataRef data = CFPropertyListCreateData(kCFAllocatorDefault, dict, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
        benchmark::DoNotOptimize(data);
        CFRelease(data);
    }
    CFRelease(dict);
}
BENCHMARK(BM_PropertyListWrite)->Arg(10)->Arg(1000);

void BM_PropertyListRead(benchmark::State &state)
{
    CFDictionaryRef dict = makeDictionary(int(state.range(0)));
    CFDataRef data = CFPropertyListCreateData(kCFAllocatorDefault, dict, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
    for (auto _ : state) {
        CFPropertyListRef plist = CFPropertyListCreateWithData(kCFAllocatorDefault, data, 0, nullptr, nullptr);
        benchmark::DoNotOptimize(plist);
        CFRelease(plist);
    }
    CFRelease(data);
    CFRelease(dict);
}
BENCHMARK(BM_PropertyListRead)->Arg(10)->Arg(1000);

} // namespace
