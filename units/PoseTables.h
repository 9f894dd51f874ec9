#pragma once
#include <cstdint>

// The soldier figures' key frames, generated at build time from data/poses: per pose set (pose kind x 10 +
// activity) up to 18 key frames of 20 pose values, with the frame count and each frame's duration.

/// Pose kinds 0-11 are the small-arm kinds drawn; then surrendered, captured and out of action.
inline constexpr int32_t kPoseKinds = 15;
inline constexpr int32_t kPoseSurrendered = 12;
inline constexpr int32_t kPoseCaptured = 13;
inline constexpr int32_t kPoseOutOfAction = 14;
/// Activities of a figure within each pose kind.
inline constexpr int32_t kPoseActivities = 10;
inline constexpr int32_t kPoseSets = kPoseKinds * kPoseActivities;
inline constexpr int32_t kMaxKeyFrames = 18;
/// Pose values of a key frame (joint angles in degrees and offsets, in the order the figures read them).
inline constexpr int32_t kPoseValues = 20;

struct PoseTables {
    float keyFrames[kPoseSets][kMaxKeyFrames][kPoseValues];
    int32_t frameCounts[kPoseSets];  ///< 1 to kMaxKeyFrames
    int32_t durations[kPoseSets][kMaxKeyFrames];  ///< milliseconds, at least 1
};

/// The tables; every set has at least one frame, so an index below its count is always valid.
const PoseTables& poseTables();
