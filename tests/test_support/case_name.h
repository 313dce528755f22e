#pragma once

#include <cctype>
#include <string>

// Names table-driven test cases after their description, as GoogleTest allows: letters,
// digits and underscores only.
struct CaseName {
    template <class ParamInfo>
    std::string operator()(const ParamInfo& info) const {
        std::string name;
        for (const char* p = info.param.what; *p; ++p) {
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        }
        return std::to_string(info.index) + "_" + name;
    }
};
