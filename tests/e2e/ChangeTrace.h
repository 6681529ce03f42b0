// The change points of a traced run (OSTRA_HOST_CHANGE_TRACE: "n TAB call TAB path" for every
// change the host makes, in turn), and what the sweeps that kill a run before each of them do
// with the list: narrow it to the range the environment names, and deal it to pieces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

struct ChangePoint {
    int32_t n = 0;
    std::string call;
    std::string path;
};

// The points of a trace's text, in order. A line that is not "n TAB call TAB path" (n above 0)
// fails the test that reads it and is left out.
std::vector<ChangePoint> changePointsOf(const std::string& trace);

// The change points a sweep is narrowed to by the environment variable, "a-b" or one point "a":
// true with the range; false when the variable is not set, so every point is run.
bool changePointRange(const char* variable, int32_t& first, int32_t& last);
// The points within the variable's range, or all of them when it is not set.
std::vector<ChangePoint> pointsInRange(std::vector<ChangePoint> points, const char* variable);

// Piece p of pieces takes the points p, p + pieces, p + 2 pieces... so that the pieces are of one
// length whatever the points cost along the run.
std::vector<ChangePoint> piece(const std::vector<ChangePoint>& points, int p, int pieces);

}  // namespace e2e
