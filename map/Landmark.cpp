/*
 * Saves and restores a named tile; read must take the fields in the order write puts them.
 */
#include "map/Landmark.h"

#include "app/toolkit/FileStream.h"

void Landmark::write(FileStream& stream) const {
    stream.writeInt32(tileX);
    stream.writeInt32(tileY);
    name.write(stream);
}

void Landmark::read(FileStream& stream) {
    tileX = stream.readInt32();
    tileY = stream.readInt32();
    name.read(stream);
}
