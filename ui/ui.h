// The toolkit in one place: the screen, the input routine, the window registry, the
// program-wide screen settings and the main window with its menus and bars. Every
// screen routine takes the Ui it works on.
#pragma once

#include <memory>

#include "ui/backend.h"
#include "ui/input.h"
#include "ui/screen.h"
#include "ui/state.h"
#include "ui/windows.h"

namespace tarvo {

class Desktop;
class Get;

struct Ui {
    // Starts the toolkit: clears the screen with "N/W", hides the cursor, creates the
    // main window, binds Ctrl+V, Alt+V and Ctrl+C to the clipboard actions and installs
    // the key hook that routes menu and tool-bar events.
    explicit Ui(Backend& backend);
    ~Ui();
    Ui(const Ui&) = delete;
    Ui& operator=(const Ui&) = delete;

    Backend& backend;
    Screen screen;
    UiState state;
    WindowRegistry windows;
    Input input;
    std::unique_ptr<Desktop> desktop;

    Get* active_get = nullptr;  // the entry field being edited, for the clipboard actions
    int modal_depth = 0;        // > 0 while a modal box is up: the menu bar does not react

    Chrome chrome() const;
    void note(const char* kind, std::string title, std::string text, std::string answer);
};

// Marks a modal box for its lifetime.
class ModalScope {
public:
    explicit ModalScope(Ui& ui) : ui_(ui) { ++ui_.modal_depth; }
    ~ModalScope() { --ui_.modal_depth; }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

private:
    Ui& ui_;
};

}  // namespace tarvo
