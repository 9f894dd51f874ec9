// The display set-up's enumeration: which drivers, devices and modes are kept, and the order candidates
// are tried in.
#include "app/DisplayRecords.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Only the first byte is set, so a record's origin can be told from one small number.
platform::DisplayGuid guidOf(uint8_t first) {
    platform::DisplayGuid g{};
    g[0] = first;
    return g;
}

platform::DisplayDeviceInfo deviceInfo(bool hardware, uint8_t guid) {
    platform::DisplayDeviceInfo d;
    d.hasGuid = true;
    d.guid = guidOf(guid);
    d.name = "device";
    d.description = "a device";
    d.hardware = hardware;
    return d;
}

// The primary driver comes without a GUID and any other carries 0x77. Apart from that and the
// devices passed in, the drivers made here are alike.
platform::DisplayDriverInfo driverInfo(bool primary, std::vector<platform::DisplayDeviceInfo> devices) {
    platform::DisplayDriverInfo d;
    d.hasGuid = !primary;
    d.guid = primary ? platform::DisplayGuid{} : guidOf(0x77);
    d.name = "drv";
    d.description = "A driver";
    d.has3D = true;
    // The extra 512 bytes are half a kilobyte, so the conversion to 8192 KB is seen to round down.
    d.videoMemoryBytes = 8 * 1024 * 1024 + 512;
    d.devices = std::move(devices);
    // All three modes have a ratio of 1.33 and fit a 1024 x 768 desktop, so a hardware device
    // keeps them all and a software device only the first.
    d.modes = {{640, 480, 16, 0}, {800, 600, 16, 0}, {1024, 768, 16, 0}};
    return d;
}

struct Enumerated {
    // Declared before the enumeration, which takes its address, and initialised in the constructor
    // so that it is ready before the first collectDriver call.
    OrderedPointerList drivers;
    DisplayEnumeration enumeration{&drivers, false, 1024, 768};
    Enumerated() { drivers.init(); }
    DriverRecord* driver(int32_t i) const { return drivers.get<DriverRecord>(i); }
    DeviceRecord* device(int32_t driverIndex, int32_t i) const {
        return driver(driverIndex)->devices->get<DeviceRecord>(i);
    }
};

TEST(DisplayRecords, ModeFilter) {
    struct Case {
        int bits, width, height;
        bool hardware;
        int screenWidth, screenHeight;
        bool taken;
    };
    // The refused rows mostly fail on one limit. For example, 512 x 384 has a ratio of 1.33 and is
    // turned down for its size, while 1280 x 960 has the same ratio but exceeds the 1024 x 768
    // desktop.
    const Case cases[] = {
        {16, 640, 480, true, 1024, 768, true},     {16, 1280, 1024, true, 1280, 1024, true},  // 1.25
        {16, 1280, 720, true, 1920, 1080, false},                                             // 1.78
        {16, 1350, 1000, true, 2048, 1536, true},                                             // exactly 1.35
        {16, 1351, 1000, true, 2048, 1536, false},                                            // just over it
        {16, 1280, 960, true, 1024, 768, false},  // larger than the desktop at start
        {16, 1024, 768, true, 1024, 768, true},   // the desktop's own size
        {32, 800, 600, true, 1024, 768, false},    {8, 640, 480, true, 1024, 768, false},
        {16, 512, 384, true, 1024, 768, false},    {16, 640, 400, true, 1024, 768, false},
        {16, 640, 480, false, 1024, 768, true},  // a software device: only 640 x 480
        {16, 800, 600, false, 1024, 768, false},
    };
    for (const Case& c : cases) {
        DeviceRecord device;
        device.isHardware = c.hardware;
        // No driver list is needed here, because an accepted mode is added to the device passed
        // in.
        DisplayEnumeration e{nullptr, false, c.screenWidth, c.screenHeight};
        EXPECT_EQ(collectDisplayMode(e, device, {c.width, c.height, c.bits, 75}), c.taken)
            << c.bits << " bits " << c.width << " x " << c.height << (c.hardware ? "" : " software");
        // The returned flag and the list must agree. This stops the test on a wrong count, so the
        // record read below is known to exist.
        ASSERT_EQ(device.modes->count(), c.taken ? 1 : 0);
        if (c.taken) {
            auto* mode = device.modes->get<DisplayModeRecord>(0);
            EXPECT_EQ(mode->width, c.width);
            EXPECT_EQ(mode->height, c.height);
            EXPECT_EQ(mode->refresh, 75);
        }
    }
}

TEST(DisplayRecords, DriversAndDevicesKept) {
    Enumerated e;
    collectDriver(e.enumeration, driverInfo(true, {deviceInfo(true, 1), deviceInfo(false, 2)}));
    auto card = driverInfo(false, {deviceInfo(true, 3), deviceInfo(false, 4)});
    collectDriver(e.enumeration, card);
    // A copy of the card that differs only in being unusable, so nothing else can be the reason
    // for leaving it out.
    auto broken = card;
    broken.usable = false;  // its display object cannot be had: left out
    collectDriver(e.enumeration, broken);
    // From here on a driver that is taken is marked as an add-on card. The same card is added
    // again although its GUID is already in the list.
    e.enumeration.secondPass = true;
    collectDriver(e.enumeration, driverInfo(true, {deviceInfo(true, 5)}));  // the primary again: skipped
    collectDriver(e.enumeration, card);

    // Five calls leave three records: the primary, the card from the first pass and the card from
    // the second, in that order.
    ASSERT_EQ(e.drivers.count(), 3);
    EXPECT_TRUE(e.driver(0)->isPrimary);
    EXPECT_FALSE(e.driver(0)->isAddOnCard);
    EXPECT_EQ(e.driver(0)->videoMemoryKB, 8192);
    EXPECT_STREQ(e.driver(0)->description.cString(), "A driver");
    EXPECT_TRUE(e.driver(0)->has3DCaps);
    // The primary keeps its software device, with 640 x 480 alone.
    ASSERT_EQ(e.driver(0)->devices->count(), 2);
    EXPECT_EQ(e.device(0, 0)->modes->count(), 3);
    EXPECT_FALSE(e.device(0, 1)->isHardware);
    EXPECT_EQ(e.device(0, 1)->guid, guidOf(2));
    ASSERT_EQ(e.device(0, 1)->modes->count(), 1);
    EXPECT_EQ(e.device(0, 1)->modes->get<DisplayModeRecord>(0)->width, 640);
    // Other drivers keep hardware devices only.
    EXPECT_FALSE(e.driver(1)->isPrimary);
    EXPECT_EQ(e.driver(1)->guid, guidOf(0x77));
    // The card offered two devices, but its software one, GUID 4, is dropped because the driver is
    // not the primary.
    ASSERT_EQ(e.driver(1)->devices->count(), 1);
    EXPECT_EQ(e.device(1, 0)->guid, guidOf(3));
    EXPECT_TRUE(e.driver(2)->isAddOnCard);
}

// A candidate with its own driver, device and mode, for comparing.
struct Candidate {
    DriverRecord driver;
    DeviceRecord device;
    DisplayModeRecord mode;
    // Points at this object's own members, so a Candidate must stay where it was built: a copy
    // would still point into the one it came from.
    ModeCandidate candidate{&driver, &device, &mode};
    Candidate(bool hardware, bool addOn, bool caps, int32_t memoryKB, int32_t w, int32_t h, int32_t refresh) {
        device.isHardware = hardware;
        driver.isAddOnCard = addOn;
        driver.has3DCaps = caps;
        driver.videoMemoryKB = memoryKB;
        mode.width = w;
        mode.height = h;
        mode.refresh = refresh;
    }
};

TEST(DisplayRecords, CandidateRanking) {
    struct Case {
        const char* what;
        Candidate first;
        Candidate second;
    };
    // In each case the first candidate goes first, and the key named decides it.
    Case cases[] = {
        {"hardware before an add-on card",
         {true, false, false, 0, 640, 480, 0},
         {false, true, true, 9000, 1024, 768, 0}},
        {"add-on card before 3-D caps",
         {true, true, false, 0, 640, 480, 0},
         {true, false, true, 9000, 1024, 768, 0}},
        {"3-D caps before width",
         {true, false, true, 0, 640, 480, 0},
         {true, false, false, 9000, 1024, 768, 0}},
        {"wider than 640 before memory",
         {true, false, true, 1000, 800, 600, 0},
         {true, false, true, 9000, 640, 480, 0}},
        {"memory before width",
         {true, false, true, 9000, 800, 600, 0},
         {true, false, true, 1000, 1024, 768, 0}},
        {"width", {true, false, true, 9000, 1280, 960, 0}, {true, false, true, 9000, 1152, 864, 0}},
        {"height", {true, false, true, 9000, 1280, 1024, 0}, {true, false, true, 9000, 1280, 960, 0}},
        {"the default rate before a stated one",
         {true, false, true, 9000, 800, 600, 0},
         {true, false, true, 9000, 800, 600, 85}},
        {"a higher rate", {true, false, true, 9000, 800, 600, 85}, {true, false, true, 9000, 800, 600, 60}},
    };
    // Comparing both ways shows that the order is consistent. Width counts twice: 800 with 1000 KB
    // beats 640 with 9000 KB, because only one is wider than 640, but 800 with 9000 KB beats 1024
    // with 1000 KB, because both are and memory comes next.
    for (Case& c : cases) {
        EXPECT_EQ(compareCandidates(c.first.candidate, c.second.candidate), -1) << c.what;
        EXPECT_EQ(compareCandidates(c.second.candidate, c.first.candidate), 1) << c.what;
    }
    // Two separate objects with equal keys must compare as 0, so neither address nor creation
    // order plays a part.
    Candidate same(true, false, true, 9000, 800, 600, 60);
    Candidate twin(true, false, true, 9000, 800, 600, 60);
    EXPECT_EQ(compareCandidates(same.candidate, twin.candidate), 0);
}

TEST(DisplayRecords, SortedQueueOfMixedCandidates) {
    // Held by pointer so that growth of the vector never moves a Candidate, whose inner pointers
    // refer to itself.
    std::vector<std::unique_ptr<Candidate>> made;
    const int32_t refreshes[] = {60, 0, 85};
    // Added first although it must end up last, so an unsorted queue cannot pass.
    made.push_back(std::make_unique<Candidate>(false, false, true, 4096, 640, 480, 0));
    for (int32_t r : refreshes) {
        made.push_back(std::make_unique<Candidate>(true, false, true, 4096, 800, 600, r));
    }
    made.push_back(std::make_unique<Candidate>(true, false, true, 4096, 640, 480, 0));
    made.push_back(std::make_unique<Candidate>(true, false, true, 4096, 1024, 768, 0));
    PointerQueue queue;
    queue.init();
    // The candidates belong to the vector above, so the queue must not delete them as well.
    queue.disownItems();
    for (auto& c : made) {
        queue.append(&c->candidate);
    }
    // The queue hands over its items as Streamable; the casts hold because only ModeCandidate
    // objects were appended.
    queue.sort([](Streamable* a, Streamable* b) {
        return compareCandidates(*static_cast<ModeCandidate*>(a), *static_cast<ModeCandidate*>(b));
    });
    // Rows are width, height and refresh. Memory is 4096 KB throughout, so width decides among the
    // hardware modes, and the three 800 x 600 ones are split by rate alone: 0 for the default,
    // then 85, then 60.
    const int32_t expected[][3] = {
        {1024, 768, 0}, {800, 600, 0}, {800, 600, 85}, {800, 600, 60}, {640, 480, 0}};
    for (int32_t i = 0; i < 5; ++i) {
        const ModeCandidate* c = queue.get<ModeCandidate>(i);
        EXPECT_EQ(c->mode->width, expected[i][0]) << i;
        EXPECT_EQ(c->mode->refresh, expected[i][2]) << i;
        EXPECT_TRUE(c->device->isHardware) << i;
    }
    EXPECT_FALSE(queue.get<ModeCandidate>(5)->device->isHardware);  // the software device comes last
}

}  // namespace
