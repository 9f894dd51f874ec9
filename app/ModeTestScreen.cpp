// The mode-test screen: each candidate mode is shown in itself with ACCEPT and SKIP buttons; the answer
// goes to the next idle pass as a display request, so the set-up never runs inside a mouse handler.
#include "app/ModeTestScreen.h"

#include <string>

#include "app/Application.h"
#include "app/TextView.h"
#include "app/View.h"

namespace {

// Fill colours are single 16-bit values, unlike the text colour, which is set as three components.
constexpr uint16_t kBlack = 0;
constexpr uint16_t kWhite = 0xFFFF;
constexpr int32_t kBoxWidth = 460;
constexpr int32_t kBoxHeight = 170;
constexpr int32_t kLineX = 5;
constexpr int32_t kLineWidth = 450;
constexpr int32_t kFirstLineY = 15;
constexpr int32_t kLineStep = 20;
// Centres the buttons in the box: (460 - 110) / 2 = 175.
constexpr int32_t kButtonX = 175;
// ACCEPT covers rows 110 to 134 and SKIP 140 to 164, which leaves five pixels between them and
// five below in the 170-pixel box.
constexpr int32_t kAcceptY = 110;
constexpr int32_t kSkipY = 140;
constexpr int32_t kButtonWidth = 110;
constexpr int32_t kButtonHeight = 25;

// A centred black line of font 0 on whatever lies beneath.
TextView* addLine(View* parent, int32_t x, int32_t y, int32_t width, const char* text) {
    auto* line = new TextView;
    line->init(parent, x, y, width, text);
    line->setAlignment(0);
    line->setColour(0, 0, 0);
    line->setFont(0);
    line->setTransparent(true);
    return line;
}

// A white button face with a one-pixel black border and its caption; the button goes over the face.
View* addButtonFace(View* box, int32_t y, const char* caption, bool threeD) {
    auto* border = new View;
    border->place(box, kButtonX, y, kButtonWidth, kButtonHeight);
    border->setFillColour(kBlack);
    auto* face = new View;
    face->place(border, 1, 1, kButtonWidth - 2, kButtonHeight - 2);
    face->setFillColour(kWhite);
    // The caption stands three pixels higher on the face in a 3D test than in a 2D one.
    addLine(face, 0, threeD ? 1 : 4, face->width(), caption);
    // Returns the inner face, not the border, so a button sized from it covers 108 by 23 pixels
    // and leaves the border outside.
    return face;
}

}  // namespace

// Only posts the request; the view tree this button belongs to is left alone while its own handler
// is still running.
void ModeSkipButton::fire() {
    Application::postDisplayRequest(threeD_ ? Application::kSkip3D : Application::kSkip2D);
}

void ModeAcceptButton::fire() {
    Application::postDisplayRequest(threeD_ ? Application::kAccept3D : Application::kAccept2D);
}

// The count is tested before it is raised, so the first 24 ticks see 0 to 23 and pass. The 25th
// sees 24 and posts the skip, about 12.5 seconds in at 500 ms a tick. Later ticks post it again
// for as long as the button keeps getting them.
void ModeAcceptButton::timerTick() {
    if (tickCount_ > kPatienceTicks) {
        Application::postDisplayRequest(threeD_ ? Application::kSkip3D : Application::kSkip2D);
    }
    ++tickCount_;
}

// Builds the screen from the outside in: backdrop, box, text lines, then the two faces with a
// button over each. It returns without waiting for an answer, which arrives later as a display
// request from one of the buttons.
void Application::showModeTest(bool threeD, bool software, const char* message, int32_t width, int32_t height,
                               int32_t refresh) {
    auto* backdrop = new View;
    backdrop->place(nullptr, -1, -1, 0, 0);
    backdrop->setFillColour(kBlack);
    auto* box = new View;
    box->place(backdrop, -1, -1, kBoxWidth, kBoxHeight);
    box->setFillColour(kWhite);

    std::string title = threeD ? "3D" : "2D";
    title += " DirectX Test:  Click ACCEPT to select this graphics mode.";
    addLine(box, kLineX, kFirstLineY, kLineWidth, title.c_str());
    // Software mode overrides the caller's message, even a null one, so its line is shown in every
    // software test.
    if (software) {
        message = "SOFTWARE MODE";
    }
    // The resolution moves down only when a message is shown: it stands at y 55 below a message
    // and at y 35 without one.
    int32_t y = kFirstLineY + kLineStep;
    if (message != nullptr) {
        addLine(box, kLineX, y, kLineWidth, message);
        y += kLineStep;
    }
    std::string resolution = "Resolution: " + std::to_string(width) + " x " + std::to_string(height);
    // A refresh of 0 leaves the rate out of the text.
    if (refresh != 0) {
        resolution += " at " + std::to_string(refresh) + "hz";
    }
    addLine(box, kLineX, y, kLineWidth, resolution.c_str());

    View* acceptFace = addButtonFace(box, kAcceptY, "ACCEPT", threeD);
    auto* accept = new ModeAcceptButton(threeD);
    accept->init(0, acceptFace, 0, 0, acceptFace->width(), acceptFace->height(), 0);
    // The automatic skip depends on this interval; SKIP needs no timer.
    accept->setTimerInterval(ModeAcceptButton::kTickMs);
    View* skipFace = addButtonFace(box, kSkipY, "SKIP to next", threeD);
    auto* skip = new ModeSkipButton(threeD);
    skip->init(0, skipFace, 0, 0, skipFace->width(), skipFace->height(), 0);
    // Stored last, when the tree is complete, in place of the watch from any earlier test.
    modeTestScreen_ = std::make_unique<ViewWatch>(backdrop);
}
