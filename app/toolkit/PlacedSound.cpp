/*
 * Keeps the current sound source in one process-wide pointer, null until an install.
 */
#include "app/toolkit/PlacedSound.h"

namespace {

PlacedSoundSource* installedSource = nullptr;

}  // namespace

PlacedSoundSource* PlacedSoundSource::current() {
    return installedSource;
}

void PlacedSoundSource::install(PlacedSoundSource* source) {
    installedSource = source;
}
