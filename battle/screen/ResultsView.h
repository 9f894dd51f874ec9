#pragma once
#include "app/View.h"

struct ResultsSheet;

/// The view that ends a battle, 640 x 480 centred on the screen: the results title at its top, the sheet's
/// lines centred in black on the white ground, and the buttons at the bottom: look at the battlefield
/// (when the sheet offers it) and go on.
class ResultsView : public View {
public:
    /// Builds the view of the sheet in the parent (null: the screen's root).
    void init(View* parent, const ResultsSheet& sheet);
};

/// Takes a view out of its tree at once and destroys it, now or, inside the application's timer pass,
/// after it.
void disposeView(View* view);
