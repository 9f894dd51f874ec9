#pragma once

class FileStream;

/// The root of every class: fixes the first virtual operations, the way objects are released and the
/// way saved structures write and read themselves.
class Streamable {
public:
    Streamable() = default;
    Streamable(const Streamable&) = default;
    Streamable& operator=(const Streamable&) = default;
    /// Runs the destructor chain; objects are released through `destroy`.
    virtual ~Streamable() = default;

    /// A new copy of this object, owned by the caller; null when the class cannot be copied.
    virtual Streamable* clone() const { return nullptr; }
    /// Reads the object's fields from the stream in the order `write` wrote them.
    virtual void read(FileStream& stream) { (void)stream; }
    /// Writes the object's fields to the stream in a fixed order.
    virtual void write(FileStream& stream) const { (void)stream; }
    /// Copies this object's contents into another object of the same class.
    virtual void copyTo(Streamable& target) const { (void)target; }

    /// Releases an object that was created with new.
    void destroy() { delete this; }
};

/// Destroys the object a pointer variable holds, if any, and leaves the variable null.
template <class T>
void disposeAndClear(T*& object) {
    if (object != nullptr) {
        object->destroy();
        object = nullptr;
    }
}
