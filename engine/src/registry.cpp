/*
 * Keeps the table of component classes that can be built by name, along with helpers that read
 * numbers and colours from JSON. Insert takes ownership of a ClassInfo and indexes that one object
 * by name and by C++ type; the Find and All calls hand out pointers that the registry goes on
 * owning. ClassInfo answers lookups among its own fields and methods. The JSON helpers throw
 * FieldError on bad input without naming a file or an object, which is left to the caller to add.
 */
#include "engine/registry.hpp"

#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/audio.hpp"
#include "engine/builtin.hpp"
#include "engine/physics.hpp"
#include "engine/ui.hpp"

namespace engine {

std::string JsonKind(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "an integer";
        case Json::value_t::number_float: return "a number";
        case Json::value_t::string: return "a string";
        case Json::value_t::array: return "an array";
        case Json::value_t::object: return "an object";
        default: return "an unreadable value";
    }
}

float ReadNumber(const Json& j, const char* what) {
    if (!j.is_number()) throw FieldError(std::string(what) + " must be a number, got " + JsonKind(j));
    // Beyond the float range the conversion is undefined; in practice it gives an infinity
    // that the physics world cannot take.
    double d = j.get<double>();
    // Written as a negated "<=" so that a NaN, which fails the comparison, is refused along with
    // both infinities; "d > max" would let it through.
    if (!(std::fabs(d) <= std::numeric_limits<float>::max()))
        throw FieldError(std::string(what) + " is too large: " + j.dump());
    return static_cast<float>(d);
}

// An array is taken as given: its channels are neither scaled nor clamped, so [255, 0, 0] gives a
// red of 255, not 1. A string goes through hex, two digits to a channel. Alpha is 1 in both forms
// when left out.
Color ParseColor(const Json& j) {
    if (j.is_array()) {
        if (j.size() != 3 && j.size() != 4) throw FieldError("a colour needs 3 or 4 numbers");
        Color c{ReadNumber(j[0], "red"), ReadNumber(j[1], "green"), ReadNumber(j[2], "blue"),
                j.size() == 4 ? ReadNumber(j[3], "alpha") : 1.0f};
        return c;
    }
    if (!j.is_string()) throw FieldError("expected a colour \"#RRGGBB[AA]\" or [r, g, b, a], got " + JsonKind(j));
    std::string s = j.get<std::string>();
    // The length is tested first, so s[0] exists and the hex calls below stay inside the string.
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') throw FieldError("bad colour \"" + s + "\"");
    // Reads two digits as 0 to 255 and scales them to 0..1: "80" gives 8 * 16 + 0 = 128, about
    // 0.502.
    auto hex = [&](size_t at) {
        unsigned v = 0;
        for (size_t i = at; i < at + 2; ++i) {
            char ch = s[i];
            v *= 16;
            if (ch >= '0' && ch <= '9')
                v += static_cast<unsigned>(ch - '0');
            else if (ch >= 'a' && ch <= 'f')
                v += static_cast<unsigned>(ch - 'a' + 10);
            else if (ch >= 'A' && ch <= 'F')
                v += static_cast<unsigned>(ch - 'A' + 10);
            else
                throw FieldError("bad colour \"" + s + "\"");
        }
        return static_cast<float>(v) / 255.0f;
    };
    return {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
}

const FieldInfo* ClassInfo::FindField(std::string_view n) const {
    // Later entries win, so a class may re-declare a field of its base.
    for (auto it = fields.rbegin(); it != fields.rend(); ++it)
        if (it->name == n) return &*it;
    return nullptr;
}

const MethodInfo* ClassInfo::FindMethod(std::string_view n) const {
    for (auto it = methods.rbegin(); it != methods.rend(); ++it)
        if (it->name == n) return &*it;
    return nullptr;
}

// A repeated name throws before anything is stored. The indexes keep bare pointers, which stay
// good after the move below because only the unique_ptr moves, not the ClassInfo it owns.
const ClassInfo& ComponentRegistry::Insert(std::unique_ptr<ClassInfo> info) {
    if (byName_.count(info->name)) throw std::logic_error("component class registered twice: " + info->name);
    const ClassInfo& ref = *info;
    byName_[ref.name] = &ref;
    byType_[ref.type] = &ref;
    classes_.push_back(std::move(info));
    return ref;
}

const ClassInfo* ComponentRegistry::Find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second;
}

const ClassInfo* ComponentRegistry::Find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

const std::vector<std::pair<std::string, int>>* ComponentRegistry::EnumNames(std::type_index type) const {
    auto it = enums_.find(type);
    return it == enums_.end() ? nullptr : &it->second;
}

const std::vector<std::pair<std::string, int>>* EnumNames(const ComponentRegistry& r, std::type_index type) {
    return r.EnumNames(type);
}

// In order of registration; the pointers are borrowed from the registry.
std::vector<const ClassInfo*> ComponentRegistry::All() const {
    std::vector<const ClassInfo*> out;
    for (auto& c : classes_) out.push_back(c.get());
    return out;
}

void RegisterEngineComponents(ComponentRegistry& r) {
    r.Enum<BodyType>({{"Dynamic", 0}, {"Kinematic", 1}, {"Static", 2}});
    r.Enum<TextAlignment>({{"Left", 0}, {"Center", 1}, {"Right", 2}});
    r.Add<Camera>("Camera");
    r.Add<SpriteRenderer>("SpriteRenderer");
    r.Add<Collider>("Collider", false);
    r.Add<BoxCollider>("BoxCollider");
    r.Add<CircleCollider>("CircleCollider");
    r.Add<PolygonCollider>("PolygonCollider");
    r.Add<CapsuleCollider>("CapsuleCollider");
    r.Add<RigidBody>("RigidBody");
    r.Add<Text>("Text");
    r.Add<Image>("Image");
    r.Add<Button>("Button");
    RegisterMotionComponents(r);
    RegisterAudioComponents(r);
    RegisterInterfaceComponents(r);
}

} // namespace engine
