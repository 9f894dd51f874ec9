// The program entry: the application is published before it initialises, the game object runs in it, and
// the application is destroyed (with the game it owns) whether or not the game ran. A start that fails (no
// window) ends with a failure code.
#include <cstdlib>

#include "app/Application.h"
#include "platform/AudioOutput.h"
#include "platform/Window.h"
#include "shell/GameShell.h"

int main() {
    auto* app = new Application;
    Application::setInstance(app);
    const bool started = app->init(platform::createSdlWindow(), platform::openSdlAudioOutput);
    if (started) {
        app->runGame(new GameShell);
    }
    app->destroy();
    Application::setInstance(nullptr);
    return started ? EXIT_SUCCESS : EXIT_FAILURE;
}
