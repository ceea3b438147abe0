#pragma once
// Something a level controller can ask to show itself once its step is done (the topping
// level's buns grow their topping).

namespace Brimlow {

class IShowable {
public:
    virtual ~IShowable() = default;
    virtual void ShowObject() = 0;
};

} // namespace Brimlow
