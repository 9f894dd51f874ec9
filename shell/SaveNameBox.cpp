/*
 * Builds the modal name box: a background picture, a save button, for a saved game also a cancel
 * button, and a text field that starts with the current game name. The 3-D branch and the
 * front-end branch use the same button places and commands and differ in the button class, the
 * pictures and the parent. The field and the box end up in ViewWatch members of the shell.
 */
#include "app/Application.h"
#include "app/PictureButton.h"
#include "app/PictureView.h"
#include "app/StripButton.h"
#include "app/TextField.h"
#include "battle/Battle.h"
#include "map/Battlefield.h"
#include "shell/GameShell.h"

// The box that asks the name of a saved game or of an e-mail turn file: over the battle view in 3-D, with
// the 2-D buttons on the front end.
void GameShell::showSaveNameBox(bool email) {
    constexpr int32_t kSaveCommand = 75;
    constexpr int32_t kCancelCommand = 77;
    constexpr int32_t kButtonX = 518;
    constexpr int32_t kCancelY = 53;
    emailSaveBox_ = email;
    Battle* battle = Battle::instance();
    Battlefield* map = battle != nullptr ? battle->battlefield : nullptr;
    // The map stays null without a battle or without a battlefield, and both uses of it here test
    // for that.
    if (map != nullptr) {
        map->scene.sceneState = kScenePlainView;
    }
    Application* app = Application::instance();
    auto* box = new PictureView;
    const int32_t picture = email ? 11253 : 11250;
    const int32_t saveY = email ? 34 : 15;
    if (app->isDrawing3D()) {
        // The cast gives null when the battle view is not a View, so the box must accept a null
        // parent here as it does on the front end.
        View* parent = map != nullptr ? dynamic_cast<View*>(map->battleScreen.battleView) : nullptr;
        box->initSecondKind(parent, -1, -1, picture);
        auto* save = new PictureButton;
        save->init(box, kButtonX, saveY, kSaveCommand, 0, 11251, 0);
        save->makeDefault();
        if (!email) {
            auto* cancel = new PictureButton;
            cancel->init(box, kButtonX, kCancelY, kCancelCommand, 0, 11252, 0);
        }
    } else {
        box->init(nullptr, -1, -1, picture);
        auto* save = new StripButton;
        save->init(box, kButtonX, saveY, kSaveCommand, 11101, 0);
        save->makeDefault();
        // An e-mail turn gets no cancel button, and its save button sits lower, at 34 instead of
        // 15.
        if (!email) {
            auto* cancel = new StripButton;
            cancel->init(box, kButtonX, kCancelY, kCancelCommand, 11103, 0);
        }
    }
    constexpr int32_t kNameColumns = 31;
    auto* field = new TextField;
    field->init(box, 224, 41, kNameColumns, 1);
    field->append(gameName_.cString());
    saveNameField_ = std::make_unique<ViewWatch>(field);
    saveNameBox_ = std::make_unique<ViewWatch>(box);
    box->makeModal();
}
