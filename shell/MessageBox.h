#pragma once
#include <cstdint>

#include "app/PushButton.h"

/// What one numbered message box says and which commands its buttons post.
struct MessageBoxKind {
    int32_t firstText;   ///< string-table id of the first line
    int32_t secondText;  ///< of the second line; 0 for a one-line box
    int32_t yesCommand;  ///< the OK button's command in a one-button box
    int32_t noCommand;   ///< 0 for a one-button box
};

/// Four views of the colour along the inside of the box's edges.
void addInsideFrame(View& box, int32_t thickness, uint16_t colour);
/// Takes the view out of the screen; one closed from its own handler is destroyed once that returns.
void takeDownView(View* view);

/// The box of the number, or null for a number no box has.
const MessageBoxKind* messageBoxKind(int32_t box);

/// A message box's button: a black face in a blue frame; it posts its command while the box is still open,
/// then closes the box and gives the battle screen back the order mode it had when the box opened.
class MessageBoxButton : public PushButton {
public:
    void draw() override;
    void handleCommand(int32_t command) override;

    int32_t savedOrderMode = 0;  ///< the shell's order mode as the box was built
};
