#include "shell/root_choice.h"

void RootChoice::refresh()
{
    AppState &app = *state();
    // A failed read keeps the screen that is shown.
    screen_ = guard([&] { return app.updateRequired() ? UpdateRequired : app.setupDone() ? Shell : Setup; }, screen_);
}
