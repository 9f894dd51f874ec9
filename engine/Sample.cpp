/*
 * Fills a sample from its wave file; the cache key is set even when loading fails.
 */
#include "engine/Sample.h"

#include "app/toolkit/Folders.h"
#include "engine/WaveFile.h"

bool Sample::load(const std::string& dataPath, int number, bool loopingKey) {
    number_ = static_cast<int16_t>(number);
    loopingKey_ = loopingKey ? 1 : 0;
    return loadWaveFile(dataPath + soundFileName(number), format_, data_) == kWaveOk;
}
