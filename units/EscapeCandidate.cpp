// The escape search's tree: spots 15 m apart, straight on or bending 30 degrees, grown depth by depth until one
// lies out of the threat's reach.

#include "units/EscapeCandidate.h"

#include <cassert>
#include <cmath>

#include "app/toolkit/BlockRecycler.h"
#include "map/Battlefield.h"
#include "units/UnitServices.h"
#include "units/Vehicle.h"

namespace {

/// 30 degrees: the bend of a side child's leg.
constexpr float kBend = 0.5235988f;
/// The reach is asked as the enemy knows the fleeing vehicle.
constexpr int32_t kAsTheEnemyKnows = 1;

/// Freed children kept for the next search.
BlockRecycler freeCandidates(sizeof(EscapeCandidate));

}  // namespace

void* EscapeCandidate::operator new(std::size_t size) {
    return freeCandidates.take(size);
}

void EscapeCandidate::operator delete(void* block, std::size_t size) {
    freeCandidates.give(block, size);
}

void EscapeCandidate::stockFreed(int32_t count) {
    freeCandidates.stock(count);
}

// Takes the whole subtree along, so a found spot lives only as long as its root; `parent` is a
// mere back link.
EscapeCandidate::~EscapeCandidate() {
    for (EscapeCandidate*& child : children) {
        disposeAndClear(child);
    }
}

EscapeCandidate* EscapeCandidate::make(EscapeCandidate& parent, float legHeading) {
    auto* child = new EscapeCandidate(parent.x + kLeg * std::cos(legHeading), parent.y + kLeg * std::sin(legHeading),
                                      legHeading);
    child->parent = &parent;
    return child;
}

// Besides the spot itself, the leg is probed at one and two thirds, 5 m and 10 m along its 15 m.
// The root has no leg to probe.
bool EscapeCandidate::isPassable(Vehicle& vehicle) const {
    const Battlefield* map = unitServices().battlefield();
    if (map == nullptr || !map->containsPoint(x, y) || !vehicle.isValidSpot(x, y, true)) {
        return false;
    }
    if (parent == nullptr) {
        return true;
    }
    const float dx = x - parent->x;
    const float dy = y - parent->y;
    return vehicle.isValidSpot(parent->x + dx / 3.0f, parent->y + dy / 3.0f, true) &&
           vehicle.isValidSpot(parent->x + 2.0f * dx / 3.0f, parent->y + 2.0f * dy / 3.0f, true);
}

// Deepens the tree by one level per call: spots not yet grown get children, grown ones pass the
// call down.
void EscapeCandidate::expand(EscapeSearch& search) {
    if (!expanded) {
        grow(search, static_cast<int32_t>(children.size()));
        return;
    }
    for (EscapeCandidate* child : children) {
        if (search.found != nullptr) {
            return;
        }
        // Slots stay null where the spot was impassable.
        if (child == nullptr) {
            continue;
        }
        if (!child->expanded) {
            child->grow(search, static_cast<int32_t>(children.size()));
        } else {
            child->expand(search);
        }
    }
}

void EscapeCandidate::grow(EscapeSearch& search, int32_t count) {
    // Set even if no child survives, so a dead end is not grown again.
    expanded = true;
    // Straight on comes first, so a count of 1 tries only that and a tie within a level goes to
    // it.
    const float bends[3] = {0.0f, -kBend, kBend};
    for (int32_t i = 0; i < count && i < static_cast<int32_t>(children.size()); ++i) {
        EscapeCandidate* child = make(*this, heading + bends[i]);
        if (!child->isPassable(search.vehicle)) {
            // Not yet in `children`, so the destructor would not reach it.
            child->destroy();
            continue;
        }
        children[static_cast<size_t>(i)] = child;
        ++search.reachTests;
        if (!search.threat.isInRange(child->x, child->y, kAsTheEnemyKnows)) {
            search.found = child;
            return;
        }
    }
}

// Fills the route backwards from `index`, leaving out the root. A spot three legs out needs an
// index of at least 2 and, given 2, fills 2, 1 and 0.
void EscapeCandidate::writeRoute(Waypoint* route, int32_t index, int32_t moveKind) const {
    const Battlefield* map = unitServices().battlefield();
    int32_t i = index;
    for (const EscapeCandidate* c = this; c->parent != nullptr; c = c->parent, --i) {
        assert(i >= 0);
        Waypoint& point = route[i];
        point = Waypoint{};
        point.x = c->x;
        point.y = c->y;
        point.groundHeight = map != nullptr ? map->groundElevationAt(c->x, c->y) : 0.0f;
        point.moveKind = moveKind;
    }
}

// Searches level by level, so the first hit has the fewest legs. The first leg only goes straight
// on, which gives at most 1, 3, then 9 new spots; if that leg is impassable, the later passes find
// nothing to grow.
EscapeCandidate* searchEscape(EscapeCandidate& root, EscapeSearch& search) {
    search.found = nullptr;
    for (search.depth = 1; search.depth <= EscapeCandidate::kMaxDepth; ++search.depth) {
        if (search.depth == 1) {
            root.grow(search, 1);
        } else {
            root.expand(search);
        }
        if (search.found != nullptr) {
            return search.found;
        }
    }
    // On success `depth` stays at the number of legs to the found spot; 0 marks failure.
    search.depth = 0;
    return nullptr;
}
