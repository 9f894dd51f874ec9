#pragma once
#include <memory>

#include "app/toolkit/FileStream.h"
#include "app/toolkit/Streamable.h"

/// Releases an object through `Streamable::destroy`.
struct DestroyStreamable {
    void operator()(Streamable* object) const { object->destroy(); }
};

/// Owns a stream: when the holder goes, on every path out of its scope, the stream is closed by its mode
/// (a writing stream commits, a scratch file is deleted) and destroyed. Null when no stream was opened.
using OwnedFileStream = std::unique_ptr<FileStream, DestroyStreamable>;
