// The drawing work that units and the battle ask of the scene through the map, and the crew templates the
// scene draws crews and riders with.

#include "map/Battlefield.h"
#include "map/MapServices.h"
#include "map/Structure.h"

void Battlefield::drawFloatingText(const PString& first, int32_t firstColour, const PString& second,
                                   int32_t secondColour, float x, float y, float height) {
    if (SceneDrawingHook* drawing = mapServices().sceneDrawing) {
        drawing->drawFloatingText(first, firstColour, second, secondColour, x, y, height);
    }
}

void Battlefield::setLineStyle(int32_t style) {
    if (SceneDrawingHook* drawing = mapServices().sceneDrawing) {
        drawing->setLineStyle(style);
    }
}

void Battlefield::drawDrapedLine(float fromX, float fromY, float fromHeight, float toX, float toY, float toHeight,
                                 bool wide) {
    if (SceneDrawingHook* drawing = mapServices().sceneDrawing) {
        drawing->drawDrapedLine(fromX, fromY, fromHeight, toX, toY, toHeight, wide);
    }
}

void Battlefield::markStructureOccupied(float x, float y, bool upperFloor) {
    Structure* structure = structureAt(x, y);
    if (structure == nullptr) {
        return;
    }
    // A ground-floor occupant wins over any upper-floor one, whichever is walked first.
    if (!upperFloor) {
        structure->drawState = kOccupiedBelow;
    } else if (structure->drawState == kStandingEmpty) {
        structure->drawState = kOccupiedAbove;
    }
}

void Battlefield::ensureCrewTemplate(int32_t country) {
    if (country < 0 || country >= kCrewTemplateCount) {
        return;
    }
    Streamable*& slot = scene.crewTemplates[static_cast<size_t>(country)];
    CrewTemplateControl* crews = mapServices().crewTemplates;
    if (slot == nullptr && crews != nullptr) {
        slot = crews->makeCrewTemplate(country);
    }
}
