/*
 * Treats a goal's line as both its declaration and its print template: one parser extracts the
 * name, decimals, unit, comparison and target, and the judging and printing code relies on that
 * same parser. Figures stay optional throughout, so a missing measurement passes through the
 * arithmetic helpers and ends as a message on the error output.
 */
#include "bench/common/Goals.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace bench {

namespace {

// Consumes the prefix only when it matches; otherwise text is untouched, so the caller can try
// alternatives in turn.
bool take(std::string_view& text, std::string_view prefix) {
    if (text.substr(0, prefix.size()) != prefix) {
        return false;
    }
    text.remove_prefix(prefix.size());
    return true;
}

}  // namespace

std::optional<GoalForm> readGoalLine(const char* line) {
    if (line == nullptr) {
        return std::nullopt;
    }
    std::string_view text(line);
    GoalForm form;
    if (!take(text, "goal: ")) {
        return std::nullopt;
    }
    const size_t equals = text.find(" = %.");
    if (equals == 0 || equals == std::string_view::npos) {
        return std::nullopt;
    }
    form.name = text.substr(0, equals);
    text.remove_prefix(equals + 5);
    // Exactly one digit is accepted, so "%.3f " gives 3 decimals while "%.10f " is rejected. The
    // size test comes first because the three characters are then indexed.
    if (text.size() < 3 || text[0] < '0' || text[0] > '9' || text[1] != 'f' || text[2] != ' ') {
        return std::nullopt;
    }
    form.decimals = text[0] - '0';
    text.remove_prefix(3);
    const size_t comma = text.find(", target ");
    if (comma == 0 || comma == std::string_view::npos) {
        return std::nullopt;
    }
    form.unit = text.substr(0, comma);
    text.remove_prefix(comma + 9);
    // The two-character symbols first, so that "<=" is not read as "<".
    if (take(text, "<= ")) {
        form.compare = Compare::AtMost;
    } else if (take(text, ">= ")) {
        form.compare = Compare::AtLeast;
    } else if (take(text, "< ")) {
        form.compare = Compare::Below;
    } else if (take(text, "> ")) {
        form.compare = Compare::Above;
    } else {
        return std::nullopt;
    }
    const std::string number(text);
    char* end = nullptr;
    form.target = std::strtod(number.c_str(), &end);
    // The number must use up the rest of the line, so "2 ms" is rejected. Empty text needs its own
    // test, since strtod then stops at the start, which is also the end; the finite test rejects
    // "inf", "nan" and overflow.
    if (number.empty() || end != number.c_str() + number.size() || !std::isfinite(form.target)) {
        return std::nullopt;
    }
    return form;
}

bool Goal::met() const {
    const std::optional<GoalForm> form = readGoalLine(line);
    if (!figure || !form) {
        return false;
    }
    switch (form->compare) {
        case Compare::Below:
            return *figure < form->target;
        case Compare::AtMost:
            return *figure <= form->target;
        case Compare::Above:
            return *figure > form->target;
        case Compare::AtLeast:
            return *figure >= form->target;
    }
    return false;
}

std::string goalLine(const Goal& goal) {
    const std::optional<GoalForm> form = readGoalLine(goal.line);
    if (!goal.figure || !form) {
        return {};
    }
    char figure[64];
    std::snprintf(figure, sizeof figure, "%.*f", form->decimals, *goal.figure);
    const std::string_view line(goal.line);
    // Skipping three characters lands on the percent sign, and the four of "%.3f" are replaced:
    // 1.5 in "goal: present = %.3f ms, target < 2" gives "goal: present = 1.500 ms, target < 2".
    // The single-digit rule in readGoalLine is what makes the fixed four correct.
    const size_t at = line.find(" = %.") + 3;
    return std::string(line.substr(0, at)) + figure + std::string(line.substr(at + 4));
}

void printGoals(const std::vector<Goal>& goals) {
    // Pushes out buffered output first, so that messages on the unbuffered error stream do not
    // overtake it.
    std::fflush(stdout);
    for (const Goal& goal : goals) {
        if (!readGoalLine(goal.line)) {
            std::fprintf(stderr,
                         "goal line \"%s\" is not of the form \"goal: NAME = %%.Nf UNIT, target OP VALUE\"\n",
                         goal.line != nullptr ? goal.line : "");
        } else if (goal.figure) {
            std::printf("%s\n", goalLine(goal).c_str());
        } else {
            std::fprintf(stderr, "goal %s was not measured in this run\n",
                         readGoalLine(goal.line)->name.c_str());
        }
    }
    std::fflush(stdout);
}

std::optional<double> scaled(std::optional<double> figure, double factor) {
    return figure ? std::optional<double>(*figure * factor) : std::nullopt;
}

std::optional<double> ratio(std::optional<double> a, std::optional<double> b) {
    // A zero baseline counts as not measured, so no infinity or NaN arises from dividing by it.
    if (!a || !b || *b == 0.0) {
        return std::nullopt;
    }
    return *a / *b;
}

}  // namespace bench
