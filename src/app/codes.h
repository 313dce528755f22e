#pragma once

// The tool codes that `figure` holds, each what a left press creates. The straight segment is
// 5, not 4: no command sets 4, and none sets the code back to 0 once a tool is chosen. This
// header includes nothing, so tests of the surface alone can name the moving group's tag.
namespace tool {
inline constexpr int kNone = 0;
inline constexpr int kRectangle = 1;
inline constexpr int kEllipse = 2;
inline constexpr int kFreehandLine = 3;
inline constexpr int kStraightSegment = 5;
}  // namespace tool

// The tag "OME" that marks the moving group: the items that a right press picks up carry it
// until the release.
inline constexpr const char* kMovingGroup = "OME";
