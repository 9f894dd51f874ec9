#include "map/MapObjectList.h"

MapObjectList* MapObjectList::clone() const {
    auto* copy = new MapObjectList;
    copySettingsTo(*copy);
    copyTo(*copy);
    return copy;
}
