/*
 * Loads a counted run of unit records into a list, stopping at the first failure.
 */
#include "battle/UnitListRecord.h"

#include "app/toolkit/FileStream.h"
#include "app/toolkit/PointerList.h"
#include "units/Unit.h"
#include "units/UnitFactory.h"

bool readUnitList(FileStream& stream, PointerList& list, int32_t mostUnits) {
    // The qualified call runs PointerList's own read, bypassing an override in the list's actual
    // class.
    list.PointerList::read(stream);
    const int32_t count = stream.readCount(kMinUnitRecordBytes, mostUnits);
    for (int32_t i = 0; i < count && stream.ok(); ++i) {
        Unit* unit = readUnit(stream);
        if (unit == nullptr) {
            stream.markBad();  // a category outside 0-3: the rest cannot be read in step
            return false;
        }
        list.append(unit);
    }
    return stream.ok();
}
