/*
 * Holds the one installed observer pointer and the base class's hooks, which do nothing. The
 * replay hooks return false, which sends the caller on to trace or score for itself.
 */
#include "map/ComputationObserver.h"

namespace {

ComputationObserver* installed = nullptr;  // not owned

}  // namespace

bool ComputationObserver::replayLineTrace(LineTraceAnswer& answer) {
    (void)answer;
    return false;
}

void ComputationObserver::recordLineTrace(const LineTraceAnswer& answer) {
    (void)answer;
}

bool ComputationObserver::replayTargetScore(Unit& shooter, Unit& target, int32_t kind, float& score) {
    (void)shooter, (void)target, (void)kind, (void)score;
    return false;
}

void ComputationObserver::recordTargetScore(Unit& shooter, Unit& target, int32_t kind, float score) {
    (void)shooter, (void)target, (void)kind, (void)score;
}

void ComputationObserver::minuteStepBegins(MinuteStep step) {
    (void)step;
}

void ComputationObserver::minuteStepEnds(MinuteStep step) {
    (void)step;
}

void ComputationObserver::makingProduct(bool making) {
    (void)making;
}

// Replaces the earlier observer without deleting it. Guards already constructed keep the pointer
// they read, so that observer must outlive them.
void setComputationObserver(ComputationObserver* observer) {
    installed = observer;
}

ComputationObserver* computationObserver() {
    return installed;
}
