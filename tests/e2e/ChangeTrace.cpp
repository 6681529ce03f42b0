/*
 * Parses trace text into a list of points and cuts that list down for a sweep. Narrowing compares
 * the numbers the points carry, while dealing goes by position, so a list narrowed first is still
 * dealt evenly.
 */
#include "ChangeTrace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace e2e {

namespace {

// The number at the start of the text, all of it digits; false when it is none or is out of range.
bool pointNumber(const std::string& text, int32_t& n) {
    // Nine digits at most keep the value within int32_t, so the conversion below cannot overflow.
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    n = static_cast<int32_t>(std::stol(text));
    return n > 0;
}

}  // namespace

std::vector<ChangePoint> changePointsOf(const std::string& trace) {
    std::vector<ChangePoint> points;
    std::istringstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
        const size_t first = line.find('\t');
        // A missing first tab carries npos on, so the one check of second covers both.
        const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
        ChangePoint point;
        if (second == std::string::npos || !pointNumber(line.substr(0, first), point.n)) {
            ADD_FAILURE() << "not a change point of the trace: \"" << line << "\"";
            continue;
        }
        point.call = line.substr(first + 1, second - first - 1);
        point.path = line.substr(second + 1);
        points.push_back(std::move(point));
    }
    return points;
}

bool changePointRange(const char* variable, int32_t& first, int32_t& last) {
    const char* range = std::getenv(variable);
    if (range == nullptr || *range == '\0') return false;
    const std::string text = range;
    // The conversion stops at the dash: "12-20" gives 12 here and 20 below, and "7" alone gives 7
    // for both. It throws when no number leads the text.
    first = std::stoi(text);
    const size_t dash = text.find('-');
    last = dash == std::string::npos ? first : std::stoi(text.substr(dash + 1));
    return true;
}

std::vector<ChangePoint> pointsInRange(std::vector<ChangePoint> points, const char* variable) {
    int32_t first = 0;
    int32_t last = 0;
    if (!changePointRange(variable, first, last)) return points;
    points.erase(
        std::remove_if(points.begin(), points.end(), [&](const ChangePoint& p) { return p.n < first || p.n > last; }),
        points.end());
    return points;
}

std::vector<ChangePoint> piece(const std::vector<ChangePoint>& points, int p, int pieces) {
    std::vector<ChangePoint> taken;
    // Of 7 points in 3 pieces, piece 1 takes indexes 1 and 4. pieces must be above 0, or i never
    // advances.
    for (size_t i = static_cast<size_t>(p); i < points.size(); i += static_cast<size_t>(pieces))
        taken.push_back(points[i]);
    return taken;
}

}  // namespace e2e
