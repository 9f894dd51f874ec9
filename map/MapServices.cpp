/*
 * Builds the shared service table on first call, so even static initialisers can install into it.
 */
#include "map/MapServices.h"

MapServices& mapServices() {
    static MapServices installed;
    return installed;
}
