#pragma once
// Writes the authored text of the text field on its own object with the typewriter each
// time the object is shown: the field starts empty, typing begins `delay` seconds later
// (so a dialog that grows in has reached its size), and a tap on the text shows the rest
// at once. The text that is still to come is already laid out, invisibly, so the lines do
// not move while it is written. Without a TextWriter in the scene the text simply appears.
#include <string>

#include "engine/builtin.hpp"
#include "engine/component.hpp"
#include "engine/registry.hpp"
#include "engine/ui.hpp"
#include "shell/text_writer.hpp"

namespace Brimlow {

class TypeOnShow : public engine::Component, public engine::PointerDownHandler {
public:
    float delay = 0.5f;              // seconds from being shown to the first character
    float timePerCharacter = 0.012f; // seconds between two characters

    // The whole authored text, as the scene gave it.
    const std::string& FullText() const { return fullText_; }

    void Write();
    // Shows the whole text at once, ending the typing.
    void ShowAll();

    void OnCreate() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnPointerDown(const engine::PointerEventData& data) override;

    static void Describe(engine::ClassBuilder<TypeOnShow>& c) {
        c.Field("delay", &TypeOnShow::delay)
            .Field("timePerCharacter", &TypeOnShow::timePerCharacter)
            .Method("Write", &TypeOnShow::Write)
            .Method("ShowAll", &TypeOnShow::ShowAll);
    }

private:
    engine::CompRef<engine::Text> text_;
    std::string fullText_;
    TextWriter::Writer writer_;
};

} // namespace Brimlow
