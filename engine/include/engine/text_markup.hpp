#pragma once
// Colour markup in interface texts: `<color=#RRGGBB>` or `<color=#RRGGBBAA>` opens a
// colour, `</color>` closes the innermost one; colours nest. A tag that does not parse, a
// closing tag with nothing open and an opening tag that is never closed stay in the text
// as typed (so a half-written text shows its half-written tag). Other tags are plain text.
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.hpp"

namespace engine {

struct ColoredRun {
    std::string text;
    Color color;
    friend bool operator==(const ColoredRun&, const ColoredRun&) = default;
};

// The text in runs of one colour each, in order; `base` colours what no tag covers.
// Neighbouring runs always differ in colour; empty runs are left out.
std::vector<ColoredRun> ParseColorMarkup(std::string_view text, Color base);
// The text as it reads on screen, without the colour tags that take effect.
std::string VisibleText(std::string_view text);

} // namespace engine
