#pragma once
#include <utility>

/// An owning pointer to a `Streamable` that copies as a clone of what it points to, so that a record of
/// such pointers copies as one value. The object is released through `destroy`; null copies as null.
template <class T>
class ClonePointer {
public:
    ClonePointer() = default;
    /// Takes over the object.
    explicit ClonePointer(T* object) : object_(object) {}
    ClonePointer(const ClonePointer& other) : object_(cloneOf(other.object_)) {}
    ClonePointer(ClonePointer&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ClonePointer& operator=(const ClonePointer& other) {
        if (this != &other) {
            reset(cloneOf(other.object_));
        }
        return *this;
    }
    ClonePointer& operator=(ClonePointer&& other) noexcept {
        if (this != &other) {
            reset(std::exchange(other.object_, nullptr));
        }
        return *this;
    }
    ~ClonePointer() { reset(nullptr); }

    /// Destroys the object held and takes over another (or none).
    void reset(T* object) {
        T* old = std::exchange(object_, object);
        if (old != nullptr) {
            old->destroy();
        }
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    static T* cloneOf(const T* object) { return object != nullptr ? object->clone() : nullptr; }

    T* object_ = nullptr;
};
