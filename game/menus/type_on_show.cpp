/*
 * Keeps a copy of the authored text, clears the field whenever the object is enabled and schedules
 * Write, which hands the copy to TextWriter. OnCreate has to run before OnEnabled, which empties
 * the field.
 */
#include "menus/type_on_show.hpp"

namespace Brimlow {

void TypeOnShow::OnCreate() {
    if (auto* text = GetComponent<engine::Text>()) {
        text_ = text->RefAs<engine::Text>();
        fullText_ = text->text;
    }
}

void TypeOnShow::OnEnabled() {
    CancelCalls("Write");
    writer_.reset();
    engine::Text* text = text_.Get();
    if (!text || fullText_.empty()) return;
    text->text.clear();
    CallLater("Write", delay);
}

void TypeOnShow::OnDisabled() {
    // A pending start would still run while hidden; the writer would go on typing.
    CancelCalls("Write");
    if (text_) TextWriter::RemoveWriter_Static(text_);
    writer_.reset();
}

void TypeOnShow::Write() {
    engine::Text* text = text_.Get();
    if (!text || fullText_.empty()) return;
    writer_ = TextWriter::AddWriter_Static(text_, fullText_, timePerCharacter, true, true);
    if (!writer_) text->text = fullText_;
}

void TypeOnShow::ShowAll() {
    CancelCalls("Write");
    if (writer_ && writer_->IsActive()) writer_->WriteAllAndDestroy();
    writer_.reset();
    // Set directly as well, because a tap during the delay comes before any writer exists.
    if (engine::Text* text = text_.Get()) text->text = fullText_;
}

void TypeOnShow::OnPointerDown(const engine::PointerEventData&) { ShowAll(); }

} // namespace Brimlow
