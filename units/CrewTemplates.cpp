/*
 * Supplies the map with crew men built as infantry units, and registers itself in the map services
 * for its lifetime.
 */
#include "units/CrewTemplates.h"

#include "units/InfantryUnit.h"

namespace {
constexpr int32_t kCrewExperience = 2;
}

CrewTemplates::CrewTemplates() {
    mapServices().crewTemplates = this;
}

CrewTemplates::~CrewTemplates() {
    // A later control may have taken the slot; clearing it unconditionally would uninstall that
    // one.
    if (mapServices().crewTemplates == this) {
        mapServices().crewTemplates = nullptr;
    }
}

void CrewTemplates::releaseSideObjects(Streamable& crew) {
    // The map holds only templates this control made.
    static_cast<InfantryUnit&>(crew).releaseSideObjects();
}

void CrewTemplates::prepare(Streamable& crew) {
    static_cast<InfantryUnit&>(crew).prepare();
}

Streamable* CrewTemplates::makeCrewTemplate(int32_t country) {
    auto* crew = new InfantryUnit;
    crew->init(kCrewTemplateType, country, kCrewExperience, 0.0f, 0.0f, 0.0f);
    return crew;
}
