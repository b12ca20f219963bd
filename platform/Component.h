#pragma once

#include <cstdint>
#include <functional>

// Something a window owns and that event handlers receive as their sender: a control or a timer.
// `Tag` is free for the application; per-bit controls keep their DIO bit number in it.
class TComponent {
public:
    virtual ~TComponent() = default;
    int32_t Tag() const { return tag_; }
    void SetTag(int32_t tag) { tag_ = tag; }

private:
    int32_t tag_ = 0;
};

using TNotifyEvent = std::function<void(TComponent* sender)>;

// An event handler that calls `method` of `object`, for any event property:
//   Button1->OnClick = Handler(this, &TEventForm::Button1Click);
template <class Object, class... Args>
auto Handler(Object* object, void (Object::*method)(Args...)) {
    return [object, method](Args... args) { (object->*method)(args...); };
}
