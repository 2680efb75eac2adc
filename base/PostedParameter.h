#pragma once
// Pointers that travel in a message's parameters. The queue keeps plain
// integers (ThreadMessage); these helpers say in the types what the
// receiver does with the pointer:
//   - an owned object (or array) is handed over: the poster gives it up with
//     handOver, the receiver takes it back exactly once with takeOver and
//     frees it by letting the unique_ptr go; a message dropped unread is
//     freed the same way (postOwned frees it when the post itself fails);
//   - a borrowed pointer (a Mailbox, a Provider) is only lent: lend and
//     borrowed convert it, and the object outlives the message.
// Plain numbers (a message number, a count) stay plain numbers.

#include <cstdint>
#include <memory>
#include <type_traits>

// Gives up `object` for a message parameter (intptr_t for an lParam,
// uintptr_t for a wParam).
template <class Parameter = intptr_t, class T>
Parameter handOver(std::unique_ptr<T> object) {
    static_assert(std::is_integral_v<Parameter> && sizeof(Parameter) == sizeof(void*));
    return reinterpret_cast<Parameter>(object.release());
}

// Takes over what handOver gave; T is the object type, or U[] for an array.
template <class T, class Parameter>
std::unique_ptr<T> takeOver(Parameter parameter) {
    static_assert(std::is_integral_v<Parameter> && sizeof(Parameter) == sizeof(void*));
    return std::unique_ptr<T>(reinterpret_cast<std::remove_extent_t<T>*>(parameter));
}

// Posts with `object` handed over; `post` gets the parameter and returns
// whether the message went in. When it did not, the object is freed here.
template <class Parameter = intptr_t, class T, class Post>
bool postOwned(std::unique_ptr<T> object, Post post) {
    Parameter parameter = handOver<Parameter>(std::move(object));
    if (post(parameter)) return true;
    takeOver<T>(parameter);
    return false;
}

template <class Parameter = intptr_t, class T>
Parameter lend(T* object) {
    static_assert(std::is_integral_v<Parameter> && sizeof(Parameter) == sizeof(void*));
    return reinterpret_cast<Parameter>(object);
}

template <class T, class Parameter>
T* borrowed(Parameter parameter) {
    static_assert(std::is_integral_v<Parameter> && sizeof(Parameter) == sizeof(void*));
    return reinterpret_cast<T*>(parameter);
}
