/*
 * Keeps a file-local pointer to the one live Operation, set on construction, cleared on
 * destruction and returned by instance().
 */
#include "battle/Operation.h"

#include <cassert>

namespace {

Operation* theOperation = nullptr;

}  // namespace

Operation::Operation() {
    assert(theOperation == nullptr && "at most one operation is loaded");
    theOperation = this;
}

Operation::~Operation() {
    if (theOperation == this) {
        theOperation = nullptr;
    }
}

Operation* Operation::instance() {
    return theOperation;
}
