/*
 * Holds the one host pointer; base-class defaults answer while it is null.
 */
#include "battle/BattleScreenHost.h"

namespace {

BattleScreenHost noBattleScreen;
BattleScreenHost* installed = nullptr;

}  // namespace

BattleScreenHost& battleScreenHost() {
    return installed != nullptr ? *installed : noBattleScreen;
}

void setBattleScreenHost(BattleScreenHost* host) {
    installed = host;
}
