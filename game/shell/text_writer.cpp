/*
 * Reveals texts step by step, counting in UTF-16 units while storing UTF-8 bytes. OnFrame hands
 * the frame time to each writer, Update turns it into steps, Show puts the visible part into the
 * field, and a finished writer runs its callback and leaves the list. Callbacks may add or remove
 * writers during that loop, so a writer is held by shared pointer and looked up again after its
 * update.
 */
#include "shell/text_writer.hpp"

#include <algorithm>

#include "engine/world.hpp"
#include "shell/instance_ref.hpp"

namespace Brimlow {

namespace {

// Bytes of the UTF-8 sequence starting with `lead` (a stray byte counts as one).
size_t SequenceBytes(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC2 && lead < 0xE0) return 2;
    return 1;
}

} // namespace

int Utf16Length(const std::string& text) {
    int units = 0;
    for (size_t i = 0; i < text.size();) {
        // Capped at the bytes left, so a sequence cut short at the end does not step past it. A
        // 1-byte, a 2-byte and a 4-byte character together count 1 + 1 + 2 = 4 units.
        size_t n = std::min(SequenceBytes(static_cast<unsigned char>(text[i])), text.size() - i);
        units += n == 4 ? 2 : 1;
        i += n;
    }
    return units;
}

size_t Utf16PrefixBytes(const std::string& text, int units) {
    size_t i = 0;
    int used = 0;
    while (i < text.size()) {
        size_t n = std::min(SequenceBytes(static_cast<unsigned char>(text[i])), text.size() - i);
        int cost = n == 4 ? 2 : 1;
        // A 4-byte character needs both its units at once. For a 1-byte character followed by a
        // 4-byte one, 2 units give 1 byte and 3 units give 5.
        if (used + cost > units) break;
        used += cost;
        i += n;
    }
    return i;
}

} // namespace Brimlow

engine::CompRef<TextWriter> TextWriter::instance;

// The length is measured from the member, since the parameter has been moved from by then; this
// relies on textToWrite being declared before length_.
TextWriter::TextWriterSingle::TextWriterSingle(engine::CompRef<engine::Text> uiText_, std::string textToWrite_,
                                               float timePerCharacter_, bool invisibleCharacters_,
                                               std::function<void()> onComplete_)
    : uiText(uiText_),
      textToWrite(std::move(textToWrite_)),
      timePerCharacter(timePerCharacter_),
      invisibleCharacters(invisibleCharacters_),
      onComplete(std::move(onComplete_)),
      length_(Brimlow::Utf16Length(textToWrite)) {}

void TextWriter::TextWriterSingle::Show() {
    size_t cut = Brimlow::Utf16PrefixBytes(textToWrite, characterIndex);
    std::string shown = textToWrite.substr(0, cut);
    if (invisibleCharacters) shown += "<color=#00000000>" + textToWrite.substr(cut) + "</color>";
    if (engine::Text* text = uiText.Get()) text->text = shown;
}

bool TextWriter::TextWriterSingle::Update(float deltaSeconds) {
    timer -= deltaSeconds;
    // One long frame can show several characters: from timer 0, with 0.05 seconds per character, a
    // frame of 0.12 runs -0.12, -0.07, -0.02, 0.03 and shows three. With 0 seconds per character
    // the whole text appears in one update.
    while (timer <= 0) {
        // Never past the end, so an empty text completes at once.
        characterIndex = std::min(characterIndex + 1, length_);
        timer += timePerCharacter;
        Show();
        if (characterIndex >= length_) {
            // The writer is still in the list while its callback runs; OnFrame erases it
            // afterwards.
            if (onComplete) onComplete();
            return true;
        }
    }
    return false;
}

// The callback runs before the removal, so a writer it adds for this same field is dropped too.
// The caller needs its own Writer during the call, because the list gives up its share here.
void TextWriter::TextWriterSingle::WriteAllAndDestroy() {
    characterIndex = length_;
    if (engine::Text* text = uiText.Get()) text->text = textToWrite;
    if (onComplete) onComplete();
    TextWriter::RemoveWriter_Static(uiText);
}

TextWriter::~TextWriter() { Brimlow::ForgetInstance(instance, this); }

// The newest component takes over the instance without destroying the earlier one, which static
// calls then no longer reach.
void TextWriter::OnCreate() {
    instance = RefAs<TextWriter>();
    textWriterSingleList.clear();
}

void TextWriter::OnDestroyed() { Brimlow::ForgetInstance(instance, this); }

TextWriter::Writer TextWriter::AddWriter(engine::CompRef<engine::Text> uiText, std::string textToWrite,
                                         float timePerCharacter, bool invisibleCharacters,
                                         std::function<void()> onComplete) {
    auto writer = std::make_shared<TextWriterSingle>(uiText, std::move(textToWrite), timePerCharacter,
                                                     invisibleCharacters, std::move(onComplete));
    textWriterSingleList.push_back(writer);
    return writer;
}

void TextWriter::RemoveWriter(const engine::CompRef<engine::Text>& uiText) {
    std::erase_if(textWriterSingleList, [&](const Writer& w) { return w->GetUIText() == uiText; });
}

TextWriter::Writer TextWriter::AddWriter_Static(engine::CompRef<engine::Text> uiText, std::string textToWrite,
                                                float timePerCharacter, bool invisibleCharacters,
                                                bool removeWriterBeforeAdd, std::function<void()> onComplete) {
    TextWriter* writer = instance.Get();
    if (!writer) return {};
    // Two writers on one field would keep overwriting each other's text.
    if (removeWriterBeforeAdd) writer->RemoveWriter(uiText);
    return writer->AddWriter(uiText, std::move(textToWrite), timePerCharacter, invisibleCharacters,
                             std::move(onComplete));
}

void TextWriter::RemoveWriter_Static(const engine::CompRef<engine::Text>& uiText) {
    if (TextWriter* writer = instance.Get()) writer->RemoveWriter(uiText);
}

void TextWriter::OnFrame() {
    float dt = GetWorld().Time().Delta();
    size_t i = 0;
    // The size is read on each pass, so a writer added by a callback gets its first update in this
    // same frame.
    while (i < textWriterSingleList.size()) {
        Writer writer = textWriterSingleList[i]; // kept alive: its completion may change the list
        bool done = writer->Update(dt);
        // The index may be stale after a callback. In a list A, B, C, if B finishes and its
        // callback removes A, B is found at 0 and erased there, and i = 0 leads on to C.
        auto it = std::find(textWriterSingleList.begin(), textWriterSingleList.end(), writer);
        if (it == textWriterSingleList.end()) continue; // removed meanwhile; the next took its place
        size_t at = static_cast<size_t>(it - textWriterSingleList.begin());
        if (done) {
            textWriterSingleList.erase(it);
            i = at;
        } else {
            i = at + 1;
        }
    }
}
