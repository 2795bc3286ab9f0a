#pragma once

// argv storage for tests that build their own application object: it must
// outlive the object, which keeps a reference to argc.

#include <string>
#include <vector>

struct ELTestArgv {
    // The entries as given; the first is the program path.
    explicit ELTestArgv(std::vector<std::string> list = {"Hushdesk"})
        : strings(std::move(list))
    {
        for (std::string &s : strings)
            pointers.push_back(s.data());
        pointers.push_back(nullptr);
        argc = int(strings.size());
    }

    // The program path "Hushdesk" followed by the given arguments.
    static ELTestArgv withArguments(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "Hushdesk");
        return ELTestArgv(std::move(arguments));
    }

    ELTestArgv(const ELTestArgv &) = delete;
    ELTestArgv &operator=(const ELTestArgv &) = delete;
    ELTestArgv(ELTestArgv &&other) noexcept
        : strings(std::move(other.strings)), pointers(std::move(other.pointers)), argc(other.argc)
    {
    }

    char **argv() { return pointers.data(); }

    std::vector<std::string> strings;
    std::vector<char *> pointers;
    int argc = 0;
};
