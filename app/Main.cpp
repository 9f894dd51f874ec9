// The program entry: the application is published before it initialises, the game runs in it, and the
// application is destroyed whether or not the game ran.
#include "app/Application.h"
#include "platform/AudioOutput.h"
#include "platform/Window.h"
#include "shell/GameShell.h"

int main() {
    auto* app = new Application;
    Application::setInstance(app);
    if (app->init(platform::createSdlWindow(), platform::openSdlAudioOutput)) {
        createGameAndRun();
    }
    app->destroy();
    Application::setInstance(nullptr);
    return 0;
}
