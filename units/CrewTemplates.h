#pragma once
#include "map/MapServices.h"

/// The infantry type whose one figure the scene poses as a crew man or rider.
inline constexpr int32_t kCrewTemplateType = 242;

/// The units' side of the map's crew templates: a template is an infantry unit of the crew type, made
/// for a country with experience 2 at the origin. Installed by the game object for as long as it lives.
class CrewTemplates : public CrewTemplateControl {
public:
    /// Installs itself as the map's crew template control.
    CrewTemplates();
    /// Takes itself out again when it is still the one installed.
    ~CrewTemplates() override;
    CrewTemplates(const CrewTemplates&) = delete;
    CrewTemplates& operator=(const CrewTemplates&) = delete;

    void releaseSideObjects(Streamable& crew) override;
    void prepare(Streamable& crew) override;
    Streamable* makeCrewTemplate(int32_t country) override;
};
