#pragma once
// Typewriter text: reveals texts character by character in interface text fields, any
// number at once. Each writer shows one more character every `timePerCharacter` seconds
// (the first at once) and is dropped when its text is complete. With
// `invisibleCharacters` the rest of the text is already there in a transparent colour, so
// the layout does not shift while it is written.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/builtin.hpp"
#include "engine/component.hpp"
#include "engine/handles.hpp"
#include "engine/registry.hpp"

class TextWriter : public engine::Component {
public:
    // One text being written. Shared between the writer list and whoever added it, so a
    // caller may keep it (to finish it early) after the list has dropped it.
    class TextWriterSingle {
    public:
        TextWriterSingle(engine::CompRef<engine::Text> uiText, std::string textToWrite, float timePerCharacter,
                         bool invisibleCharacters, std::function<void()> onComplete);

        // Advances by one frame of `deltaSeconds`; true once the whole text is shown.
        bool Update(float deltaSeconds);
        engine::CompRef<engine::Text> GetUIText() const { return uiText; }
        bool IsActive() const { return characterIndex < Length(); }
        // Shows the whole text, completes, and removes every writer of this text field.
        void WriteAllAndDestroy();

        int CharacterIndex() const { return characterIndex; }

    private:
        int Length() const { return length_; }
        void Show();

        engine::CompRef<engine::Text> uiText;
        std::string textToWrite; // UTF-8
        int characterIndex = 0;  // characters shown, counted in UTF-16 units
        float timePerCharacter;  // seconds between two characters
        float timer = 0;         // seconds until the next character
        bool invisibleCharacters;
        std::function<void()> onComplete;
        int length_ = 0; // the text's length in UTF-16 units
    };
    using Writer = std::shared_ptr<TextWriterSingle>;

    // The most recently created TextWriter; the static operations use it.
    static engine::CompRef<TextWriter> instance;

    ~TextWriter() override;

    // Adds a writer to `instance` (first removing every writer of `uiText` when asked) and
    // returns it; empty when there is no TextWriter.
    static Writer AddWriter_Static(engine::CompRef<engine::Text> uiText, std::string textToWrite,
                                   float timePerCharacter, bool invisibleCharacters, bool removeWriterBeforeAdd,
                                   std::function<void()> onComplete = {});
    static void RemoveWriter_Static(const engine::CompRef<engine::Text>& uiText);

    const std::vector<Writer>& Writers() const { return textWriterSingleList; }

    void OnCreate() override;
    void OnDestroyed() override;
    void OnFrame() override;

    static void Describe(engine::ClassBuilder<TextWriter>&) {}

private:
    Writer AddWriter(engine::CompRef<engine::Text> uiText, std::string textToWrite, float timePerCharacter,
                     bool invisibleCharacters, std::function<void()> onComplete);
    void RemoveWriter(const engine::CompRef<engine::Text>& uiText);

    std::vector<Writer> textWriterSingleList;
};

namespace Brimlow {

// The length of `text` in UTF-16 units (a character beyond the basic plane counts 2).
int Utf16Length(const std::string& text);
// The bytes of the longest prefix of `text` made of whole characters and at most `units`
// UTF-16 units, so a cut never splits a character.
size_t Utf16PrefixBytes(const std::string& text, int units);

} // namespace Brimlow
