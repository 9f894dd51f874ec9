#include "bench/common/Goals.h"

#include <cmath>
#include <cstdio>

namespace bench {

namespace {

const char* symbol(Compare compare) {
    switch (compare) {
        case Compare::Below:
            return "<";
        case Compare::AtMost:
            return "<=";
        case Compare::Above:
            return ">";
        case Compare::AtLeast:
            return ">=";
    }
    return "?";
}

/// Four significant digits in plain notation (no exponent), so that 12345, 85.32 and 0.01234 all read
/// as numbers a reader compares with the target at a glance.
std::string plainFigure(double value) {
    const double magnitude = std::fabs(value);
    int decimals = 3;
    if (magnitude > 0.0 && std::isfinite(magnitude)) {
        decimals = 3 - static_cast<int>(std::floor(std::log10(magnitude)));
    }
    decimals = decimals < 0 ? 0 : decimals > 9 ? 9 : decimals;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace

bool Goal::met() const {
    if (!figure) {
        return false;
    }
    switch (compare) {
        case Compare::Below:
            return *figure < target;
        case Compare::AtMost:
            return *figure <= target;
        case Compare::Above:
            return *figure > target;
        case Compare::AtLeast:
            return *figure >= target;
    }
    return false;
}

std::string goalLine(const Goal& goal) {
    if (!goal.figure) {
        return {};
    }
    char target[32];
    std::snprintf(target, sizeof target, "%g", goal.target);
    return "goal: " + goal.name + " = " + plainFigure(*goal.figure) + " " + goal.unit + ", target " +
           symbol(goal.compare) + " " + target;
}

void printGoals(const std::vector<Goal>& goals) {
    std::fflush(stdout);
    for (const Goal& goal : goals) {
        if (goal.figure) {
            std::printf("%s\n", goalLine(goal).c_str());
        } else {
            std::fprintf(stderr, "goal %s was not measured in this run\n", goal.name.c_str());
        }
    }
    std::fflush(stdout);
}

std::optional<double> scaled(std::optional<double> figure, double factor) {
    return figure ? std::optional<double>(*figure * factor) : std::nullopt;
}

std::optional<double> ratio(std::optional<double> a, std::optional<double> b) {
    if (!a || !b || *b == 0.0) {
        return std::nullopt;
    }
    return *a / *b;
}

}  // namespace bench
