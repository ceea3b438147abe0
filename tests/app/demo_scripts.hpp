#pragma once
// Scripts for the demo's tests, read from JSON texts and named L1, L2, ... as the demo names
// the levels it found.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script.hpp"

namespace demo_scripts {

inline std::vector<app::Script> Scripts(const std::vector<std::string>& texts) {
    std::vector<app::Script> out;
    for (size_t i = 0; i < texts.size(); ++i) {
        app::Script s;
        auto err = app::ReadScript(app::Json::parse(texts[i]), "L" + std::to_string(i + 1), "Plain", s);
        EXPECT_FALSE(err) << *err;
        out.push_back(s);
    }
    return out;
}

} // namespace demo_scripts
