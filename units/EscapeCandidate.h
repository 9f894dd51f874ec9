#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "app/toolkit/Streamable.h"

class EscapeCandidate;
class Unit;
class Vehicle;
struct Waypoint;

/// What one escape search keeps while it runs: whom it flees, who drives, and what it has found.
struct EscapeSearch {
    Vehicle& vehicle;
    Unit& threat;
    EscapeCandidate* found = nullptr;  ///< a node of the tree being searched (not owned)
    int32_t depth = 0;                 ///< the depth being grown; the find's depth once found
    int32_t reachTests = 0;            ///< how often the threat's reach was asked
};

/// A spot a fleeing vehicle might drive to: a node of the escape search's tree, each child one leg of 15 m
/// further, straight on or 30 degrees to either side.
class EscapeCandidate : public Streamable {
public:
    /// Metres from a candidate to each of its children.
    static constexpr float kLeg = 15.0f;
    /// Depths a search grows at most: 105 m.
    static constexpr int32_t kMaxDepth = 7;

    /// A root at the point, facing the heading (radians).
    EscapeCandidate(float px, float py, float legHeading) : x(px), y(py), heading(legHeading) {}
    /// Destroys the children with the candidate.
    ~EscapeCandidate() override;
    EscapeCandidate(const EscapeCandidate&) = delete;
    EscapeCandidate& operator=(const EscapeCandidate&) = delete;
    /// Children come from a list of freed ones: a search grows up to a thousand of them and every vehicle
    /// under threat searches every few seconds, so the minute reuses them instead of asking the heap.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);
    /// Children one search grows at most: one at the first depth, then three under each candidate of the
    /// depth before.
    static constexpr int32_t kMostInATree = 1 + 3 + 9 + 27 + 81 + 243 + 729;
    static_assert(kMaxDepth == 7, "kMostInATree counts seven depths");
    /// Keeps at least `count` freed children ready (an escape grows two trees at once).
    static void stockFreed(int32_t count);

    /// A new child one leg from the parent along the heading (radians); owned by the caller until attached.
    static EscapeCandidate* make(EscapeCandidate& parent, float legHeading);
    /// Inside the map, and the vehicle may stand at the spot and at the thirds of the leg to it.
    bool isPassable(Vehicle& vehicle) const;
    /// Grows the next depth under the candidate: a leaf grows its children, every other candidate passes
    /// the call on; stops once the search has found its spot.
    void expand(EscapeSearch& search);
    /// Makes `count` children (1 straight on, else also 30 degrees to each side), drops those that are not
    /// passable and ends the search at the first one out of the threat's reach.
    void grow(EscapeSearch& search, int32_t count);
    /// Writes the candidate into the waypoint at the index and its ancestors into those before it, the root
    /// left out: each with the ground height there, the move kind, and leg marker and flag bytes 0.
    void writeRoute(Waypoint* route, int32_t index, int32_t moveKind) const;

    float x = 0.0f;
    float y = 0.0f;
    float heading = 0.0f;                       ///< radians: the direction the leg here was driven
    std::array<EscapeCandidate*, 3> children{};  ///< owned; null where none was made or one was dropped
    EscapeCandidate* parent = nullptr;          ///< not owned; null for the root
    bool expanded = false;                      ///< its children have been made
};

/// Grows the tree under the root depth by depth (one child at depth 1, three under each candidate after)
/// until a spot out of the threat's reach is found or 7 depths are grown; the find or null, its depth in
/// `search.depth`.
EscapeCandidate* searchEscape(EscapeCandidate& root, EscapeSearch& search);
