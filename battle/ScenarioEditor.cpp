/*
 * Keeps a file-local pointer to the one open ScenarioEditor, set on construction, cleared on
 * destruction and returned by instance().
 */
#include "battle/ScenarioEditor.h"

#include <cassert>

namespace {

ScenarioEditor* theEditor = nullptr;

}  // namespace

ScenarioEditor::ScenarioEditor() {
    assert(theEditor == nullptr && "at most one editor is open");
    theEditor = this;
}

ScenarioEditor::~ScenarioEditor() {
    if (theEditor == this) {
        theEditor = nullptr;
    }
}

ScenarioEditor* ScenarioEditor::instance() {
    return theEditor;
}
