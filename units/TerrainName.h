#pragma once
#include <cstdint>

class PString;

/// Appends the name of a terrain kind: craters read "foxhole" where the map says so, the tall buildings'
/// floors "top floor" for a unit upstairs.
void terrainName(PString& text, int32_t kind, bool upper, bool foxhole);
