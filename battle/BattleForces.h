#pragma once
#include <array>
#include <cstdint>

class PointerList;

/// The lists of purchased forces of one side: [0] the units on the map, [1]-[5] the five reinforcement
/// groups (not owned: the lists stay the caller's).
using ForceLists = std::array<PointerList*, 6>;

/// The force purchase's categories, in order.
enum PurchaseCategory : int32_t {
    kBuyInfantry = 0,
    kBuySupport = 1,
    kBuyVehicle = 2,
    kBuyArmor = 3,
    kBuyArtillery = 4,
    kBuyFortification = 5,
};
inline constexpr int32_t kPurchaseCategories = 6;

/// What a side may spend: a limit per category (together they may exceed the total) and the total.
struct PurchaseBudgets {
    std::array<int32_t, kPurchaseCategories> category{};
    int32_t total = 0;
};

/// Strengthens a side by the signed percentage (positive the Allies, negative the Axis): copies of its
/// units other than squads, drawn at random, join the list until the side is worth that much more or 300
/// copies have been refused for costing too much (one costing nothing is refused too). A headquarters
/// costs four times its value and brings copies of its own formation with it. The list never grows past
/// mostUnits, which the saved game can hold.
void applyPlayBalance(PointerList& list, int32_t change, int32_t mostUnits);
/// Both sides' designation counters back to their start and every surname free again, before
/// designations and leader names are handed out anew.
void clearUsedNames();
