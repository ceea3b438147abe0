#pragma once
// Event hooks: a list of callbacks called in the order of subscription. A subscription
// made for a component is dropped once that component's object is gone, so a scene
// change leaves nothing dangling.
#include <functional>
#include <vector>

#include "engine/handles.hpp"

namespace engine {

template <typename... Args>
class EventHook {
public:
    using Callback = std::function<void(Args...)>;

    // Subscribes a callback that lives as long as `owner`'s scene object.
    void Subscribe(const Component& owner, Callback cb) { entries_.push_back({OwnerRef(owner), std::move(cb), true}); }
    // Subscribes a callback with no owner (kept until Clear).
    void Subscribe(Callback cb) { entries_.push_back({{}, std::move(cb), false}); }

    bool HasSubscribers() const {
        for (const auto& e : entries_)
            if (!e.owned || e.owner) return true;
        return false;
    }
    // Calls every live subscriber in order; callbacks added meanwhile wait for the next raise.
    void Raise(Args... args) {
        size_t n = entries_.size();
        for (size_t i = 0; i < n && i < entries_.size(); ++i) {
            if (entries_[i].owned && !entries_[i].owner) continue;
            Callback cb = entries_[i].cb; // a copy: the callback may change the list
            cb(args...);
        }
        std::erase_if(entries_, [](const Entry& e) { return e.owned && !e.owner; });
    }
    void Clear() { entries_.clear(); }
    size_t Size() const { return entries_.size(); }

private:
    struct Entry {
        ObjRef owner;
        Callback cb;
        bool owned;
    };
    static ObjRef OwnerRef(const Component& c);
    std::vector<Entry> entries_;
};

} // namespace engine

#include "engine/scene_object.hpp"

template <typename... Args>
engine::ObjRef engine::EventHook<Args...>::OwnerRef(const Component& c) {
    return c.Object().Ref();
}
