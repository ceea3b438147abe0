#pragma once
// The component registry: every component class registers its name (the one scene files
// and reports use), a factory, its authored fields with their types, and the methods that
// delayed calls, buttons and animation events may call by name.
//
//   struct Rotator : engine::Component {
//       float speed = 290;
//       static void Describe(engine::ClassBuilder<Rotator>& c) { c.Field("speed", &Rotator::speed); }
//   };
//   registry.Add<Rotator>("Brimlow::Rotator");
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/assets.hpp"
#include "engine/component.hpp"
#include "engine/handles.hpp"
#include "engine/math.hpp"

namespace engine {

using Json = nlohmann::json;
class ComponentRegistry;
struct ControllerAsset;

// Thrown by field readers; the loader adds the file, object, component and field.
struct FieldError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What a field reader may ask of the scene being loaded.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    virtual ObjRef ResolveObject(const Json& ref) = 0; // {"ref": "Path/To/Object"}
    // The component a reference names: {"ref": path, "component": class} or, without
    // "component", the first one on the object that `accepts` takes.
    virtual Component* ResolveComponent(const Json& ref, const std::function<bool(const Component&)>& accepts,
                                        std::string_view typeName) = 0;
    virtual Sprite ResolveSprite(const std::string& path) = 0;
    virtual AudioClip ResolveClip(const std::string& path) = 0;
    // An animation controller file ("animations/lift.json"), read once per scene file and
    // shared by every object that names it.
    virtual std::shared_ptr<const ControllerAsset> ResolveController(const std::string& path) = 0;
    virtual const ComponentRegistry& Registry() const = 0;
};

std::string JsonKind(const Json& j); // "a number", "a string", ... for messages
// A JSON number as a float; throws FieldError naming `what` if it is none or too large.
float ReadNumber(const Json& j, const char* what);

// How a field type is read from a scene file. Specialised below for every supported type.
template <typename T, typename Enable = void>
struct FieldTraits;

template <>
struct FieldTraits<bool> {
    static constexpr const char* kName = "boolean";
    static void Read(const Json& j, bool& v, LoadContext&) {
        if (!j.is_boolean()) throw FieldError("expected a boolean, got " + JsonKind(j));
        v = j.get<bool>();
    }
};
template <>
struct FieldTraits<int> {
    static constexpr const char* kName = "integer";
    static void Read(const Json& j, int& v, LoadContext&) {
        if (!j.is_number_integer()) throw FieldError("expected an integer, got " + JsonKind(j));
        if (j.is_number_unsigned() && j.get<unsigned long long>() > INT32_MAX) throw FieldError("integer out of range");
        auto x = j.get<long long>();
        if (x < INT32_MIN || x > INT32_MAX) throw FieldError("integer out of range");
        v = static_cast<int>(x);
    }
};
template <>
struct FieldTraits<float> {
    static constexpr const char* kName = "number";
    static void Read(const Json& j, float& v, LoadContext&) {
        if (!j.is_number()) throw FieldError("expected a number, got " + JsonKind(j));
        v = ReadNumber(j, "the number");
    }
};
template <>
struct FieldTraits<std::string> {
    static constexpr const char* kName = "string";
    static void Read(const Json& j, std::string& v, LoadContext&) {
        if (!j.is_string()) throw FieldError("expected a string, got " + JsonKind(j));
        v = j.get<std::string>();
    }
};
template <>
struct FieldTraits<Vec2> {
    static constexpr const char* kName = "2D vector";
    static void Read(const Json& j, Vec2& v, LoadContext&) {
        if (!j.is_array() || j.size() != 2) throw FieldError("expected [x, y], got " + JsonKind(j));
        v = {ReadNumber(j[0], "x"), ReadNumber(j[1], "y")};
    }
};
template <>
struct FieldTraits<Vec3> {
    static constexpr const char* kName = "3D vector";
    static void Read(const Json& j, Vec3& v, LoadContext&) {
        if (!j.is_array() || j.size() < 2 || j.size() > 3) throw FieldError("expected [x, y, z], got " + JsonKind(j));
        v = {ReadNumber(j[0], "x"), ReadNumber(j[1], "y"), j.size() > 2 ? ReadNumber(j[2], "z") : 0.0f};
    }
};
Color ParseColor(const Json& j); // "#RRGGBB", "#RRGGBBAA" or [r, g, b, a]
template <>
struct FieldTraits<Color> {
    static constexpr const char* kName = "colour";
    static void Read(const Json& j, Color& v, LoadContext&) { v = ParseColor(j); }
};
template <>
struct FieldTraits<ObjRef> {
    static constexpr const char* kName = "object reference";
    static void Read(const Json& j, ObjRef& v, LoadContext& ctx) { v = ctx.ResolveObject(j); }
};
template <typename T>
std::string ComponentTypeName(LoadContext& ctx);
template <typename T>
struct FieldTraits<CompRef<T>> {
    static constexpr const char* kName = "component reference";
    static void Read(const Json& j, CompRef<T>& v, LoadContext& ctx) {
        if (j.is_null()) {
            v = {};
            return;
        }
        Component* c = ctx.ResolveComponent(
            j, [](const Component& x) { return dynamic_cast<const T*>(&x) != nullptr; }, ComponentTypeName<T>(ctx));
        auto* t = dynamic_cast<T*>(c);
        if (!t) throw FieldError("the referenced component has the wrong type");
        v = CompRef<T>(ctx.ResolveObject(j), t);
    }
};
template <>
struct FieldTraits<Sprite> {
    static constexpr const char* kName = "sprite";
    static void Read(const Json& j, Sprite& v, LoadContext& ctx) {
        if (j.is_null()) {
            v = {};
            return;
        }
        if (!j.is_string()) throw FieldError("expected a sprite path, got " + JsonKind(j));
        v = ctx.ResolveSprite(j.get<std::string>());
    }
};
template <>
struct FieldTraits<AudioClip> {
    static constexpr const char* kName = "sound";
    static void Read(const Json& j, AudioClip& v, LoadContext& ctx) {
        if (j.is_null()) {
            v = {};
            return;
        }
        if (!j.is_string()) throw FieldError("expected a sound path, got " + JsonKind(j));
        v = ctx.ResolveClip(j.get<std::string>());
    }
};
template <typename T>
struct FieldTraits<std::vector<T>> {
    static constexpr const char* kName = "array";
    static void Read(const Json& j, std::vector<T>& v, LoadContext& ctx) {
        if (!j.is_array()) throw FieldError("expected an array, got " + JsonKind(j));
        v.clear();
        v.reserve(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            T item{};
            try {
                FieldTraits<T>::Read(j[i], item, ctx);
            } catch (const FieldError& e) {
                throw FieldError("element " + std::to_string(i) + ": " + e.what());
            }
            v.push_back(std::move(item));
        }
    }
};

// Enumerations are read by the names their class registers (or by their number).
const std::vector<std::pair<std::string, int>>* EnumNames(const ComponentRegistry&, std::type_index);
template <typename T>
struct FieldTraits<T, std::enable_if_t<std::is_enum_v<T>>> {
    static constexpr const char* kName = "enumeration";
    static void Read(const Json& j, T& v, LoadContext& ctx) {
        const auto* names = EnumNames(ctx.Registry(), typeid(T));
        if (j.is_number_integer() && names) {
            int x = j.get<int>();
            for (auto& [n, value] : *names)
                if (value == x) {
                    v = static_cast<T>(x);
                    return;
                }
            throw FieldError("no enumeration value " + std::to_string(x));
        }
        if (!j.is_string() || !names) throw FieldError("expected an enumeration name, got " + JsonKind(j));
        auto s = j.get<std::string>();
        for (auto& [n, value] : *names)
            if (n == s) {
                v = static_cast<T>(value);
                return;
            }
        throw FieldError("unknown enumeration name \"" + s + "\"");
    }
};

// The argument a method called by name receives.
using MethodArg = std::variant<std::monostate, std::string, int, float, bool, ObjRef, Component*>;
enum class ArgKind { None, String, Int, Float, Bool, Object, Component };

struct FieldInfo {
    std::string name;
    std::string typeName;
    std::function<void(Component&, const Json&, LoadContext&)> read;
};

struct MethodInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::type_index argType = typeid(void); // for component arguments
    std::function<void(Component&, const MethodArg&)> call;
};

// A per-frame or per-physics-step handler called on a component of a known class.
using HandlerCall = void (*)(Component&);

struct ClassInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> make;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    bool inScenes = true; // false for classes scene files may not name
    // Whether the class has a per-frame or a per-physics-step handler of its own (or from a
    // base below Component): the world calls only these.
    bool hasFrame = true;
    bool hasPhysicsStep = true;
    // Whether it has any trigger or collision handler: contact events go only to these.
    bool hasContacts = true;
    // Whether it has a trigger stay handler: stays, told every step, go only to these.
    bool hasTriggerStay = true;
    // The class's own per-frame and per-physics-step handlers called without the virtual
    // look-up, for components made by `make` (of exactly this class); null when the handler
    // cannot be named from here, and the world then calls it the virtual way.
    HandlerCall frameCall = nullptr;
    HandlerCall stepCall = nullptr;

    const FieldInfo* FindField(std::string_view n) const;
    const MethodInfo* FindMethod(std::string_view n) const;
};

template <typename T>
class ClassBuilder {
public:
    explicit ClassBuilder(ClassInfo& info, ComponentRegistry& registry) : info_(info), registry_(registry) {}

    template <typename C, typename V>
    ClassBuilder& Field(std::string name, V C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        info_.fields.push_back(
            {std::move(name), FieldTraits<V>::kName, [member](Component& c, const Json& j, LoadContext& ctx) {
                 FieldTraits<V>::Read(j, static_cast<C&>(c).*member, ctx);
             }});
        return *this;
    }
    template <typename C>
    ClassBuilder& Method(std::string name, void (C::*fn)()) {
        info_.methods.push_back({std::move(name), ArgKind::None, typeid(void),
                                 [fn](Component& c, const MethodArg&) { (static_cast<C&>(c).*fn)(); }});
        return *this;
    }
    template <typename C, typename A>
    ClassBuilder& Method(std::string name, void (C::*fn)(A)) {
        using Arg = std::remove_cvref_t<A>;
        MethodInfo m{std::move(name), ArgKind::None, typeid(void), {}};
        if constexpr (std::is_same_v<Arg, std::string>)
            m.arg = ArgKind::String;
        else if constexpr (std::is_same_v<Arg, int>)
            m.arg = ArgKind::Int;
        else if constexpr (std::is_same_v<Arg, float>)
            m.arg = ArgKind::Float;
        else if constexpr (std::is_same_v<Arg, bool>)
            m.arg = ArgKind::Bool;
        else if constexpr (std::is_same_v<Arg, ObjRef>)
            m.arg = ArgKind::Object;
        else if constexpr (std::is_pointer_v<Arg>) {
            m.arg = ArgKind::Component;
            m.argType = typeid(std::remove_pointer_t<Arg>);
        } else
            static_assert(sizeof(Arg) == 0, "unsupported argument type");
        m.call = [fn](Component& c, const MethodArg& a) {
            auto& self = static_cast<C&>(c);
            if constexpr (std::is_same_v<Arg, std::string>)
                (self.*fn)(std::get<std::string>(a));
            else if constexpr (std::is_same_v<Arg, int>)
                (self.*fn)(std::get<int>(a));
            else if constexpr (std::is_same_v<Arg, float>)
                (self.*fn)(std::get<float>(a));
            else if constexpr (std::is_same_v<Arg, bool>)
                (self.*fn)(std::get<bool>(a));
            else if constexpr (std::is_same_v<Arg, ObjRef>)
                (self.*fn)(std::get<ObjRef>(a));
            else
                (self.*fn)(dynamic_cast<Arg>(std::get<Component*>(a)));
        };
        info_.methods.push_back(std::move(m));
        return *this;
    }
    // Takes over the fields and methods of an already registered base class.
    template <typename B>
    ClassBuilder& Base();

private:
    ClassInfo& info_;
    ComponentRegistry& registry_;
};

template <typename T>
concept Describable = requires(ClassBuilder<T>& b) {
    T::Describe(b);
};

// Whether T overrides a handler of Component: the handler's member pointer then names the
// class that declared it, not Component. A handler that cannot be named from here (declared
// private) counts as overridden.
template <typename T>
constexpr bool OverridesFrame() {
    if constexpr (requires { &T::OnFrame; })
        return !std::is_same_v<decltype(&T::OnFrame), void (Component::*)()>;
    else
        return true;
}
template <typename T>
constexpr bool OverridesPhysicsStep() {
    if constexpr (requires { &T::OnPhysicsStep; })
        return !std::is_same_v<decltype(&T::OnPhysicsStep), void (Component::*)()>;
    else
        return true;
}
template <typename T>
constexpr bool OverridesTriggerStay() {
    if constexpr (requires { &T::OnTriggerStay; })
        return !std::is_same_v<decltype(&T::OnTriggerStay), void (Component::*)(Collider&)>;
    else
        return true;
}
template <typename T>
constexpr bool OverridesContacts() {
    constexpr bool enter = [] {
        if constexpr (requires { &T::OnTriggerEnter; })
            return !std::is_same_v<decltype(&T::OnTriggerEnter), void (Component::*)(Collider&)>;
        else
            return true;
    }();
    constexpr bool stay = OverridesTriggerStay<T>();
    constexpr bool exit = [] {
        if constexpr (requires { &T::OnTriggerExit; })
            return !std::is_same_v<decltype(&T::OnTriggerExit), void (Component::*)(Collider&)>;
        else
            return true;
    }();
    constexpr bool collision = [] {
        if constexpr (requires { &T::OnCollisionEnter; })
            return !std::is_same_v<decltype(&T::OnCollisionEnter), void (Component::*)(const Collision&)>;
        else
            return true;
    }();
    return enter || stay || exit || collision;
}

// The handler calls ClassInfo keeps: T's own handler, named so the call needs no virtual
// look-up (a handler it cannot name from here, or of a class that cannot be made, gets none).
template <typename T>
constexpr HandlerCall FrameCallOf() {
    if constexpr (!std::is_abstract_v<T> && requires(T & t) { t.T::OnFrame(); })
        return [](Component& c) { static_cast<T&>(c).T::OnFrame(); };
    else
        return nullptr;
}
template <typename T>
constexpr HandlerCall StepCallOf() {
    if constexpr (!std::is_abstract_v<T> && requires(T & t) { t.T::OnPhysicsStep(); })
        return [](Component& c) { static_cast<T&>(c).T::OnPhysicsStep(); };
    else
        return nullptr;
}

class ComponentRegistry {
public:
    template <typename T>
    const ClassInfo& Add(std::string name, bool inScenes = true) {
        static_assert(std::is_base_of_v<Component, T>);
        auto info = std::make_unique<ClassInfo>();
        info->name = std::move(name);
        info->type = typeid(T);
        info->inScenes = inScenes;
        info->hasFrame = OverridesFrame<T>();
        info->hasPhysicsStep = OverridesPhysicsStep<T>();
        info->hasContacts = OverridesContacts<T>();
        info->hasTriggerStay = OverridesTriggerStay<T>();
        info->frameCall = FrameCallOf<T>();
        info->stepCall = StepCallOf<T>();
        if constexpr (std::is_default_constructible_v<T>) info->make = [] { return std::make_unique<T>(); };
        ClassBuilder<T> builder(*info, *this);
        if constexpr (Describable<T>) T::Describe(builder);
        return Insert(std::move(info));
    }
    template <typename E>
    void Enum(std::vector<std::pair<std::string, int>> names) {
        enums_[typeid(E)] = std::move(names);
    }

    const ClassInfo* Find(std::string_view name) const;
    const ClassInfo* Find(std::type_index type) const;
    template <typename T>
    const ClassInfo& Of() const {
        const ClassInfo* c = Find(typeid(T));
        if (!c) throw std::logic_error(std::string("component class not registered: ") + typeid(T).name());
        return *c;
    }
    const std::vector<std::pair<std::string, int>>* EnumNames(std::type_index type) const;
    std::vector<const ClassInfo*> All() const;

private:
    const ClassInfo& Insert(std::unique_ptr<ClassInfo> info);
    std::vector<std::unique_ptr<ClassInfo>> classes_;
    std::unordered_map<std::string, const ClassInfo*> byName_;
    std::unordered_map<std::type_index, const ClassInfo*> byType_;
    std::unordered_map<std::type_index, std::vector<std::pair<std::string, int>>> enums_;
};

template <typename T>
template <typename B>
ClassBuilder<T>& ClassBuilder<T>::Base() {
    static_assert(std::is_base_of_v<B, T>);
    const ClassInfo& base = registry_.template Of<B>();
    info_.fields.insert(info_.fields.end(), base.fields.begin(), base.fields.end());
    info_.methods.insert(info_.methods.end(), base.methods.begin(), base.methods.end());
    return *this;
}

template <typename T>
std::string ComponentTypeName(LoadContext& ctx) {
    const ClassInfo* c = ctx.Registry().Find(typeid(T));
    return c ? c->name : std::string("component");
}

// Registers the engine's own components (camera, colliders, bodies, sprites, interface).
void RegisterEngineComponents(ComponentRegistry& registry);
// The moving parts among them: animation controllers, particle systems, tweens.
void RegisterMotionComponents(ComponentRegistry& registry);

} // namespace engine
