#include "ui/ui.h"

#include "ui/desktop.h"
#include "ui/keys.h"
#include "ui/read.h"

namespace tarvo {

Ui::Ui(Backend& b) : backend(b), input(b, screen, [this] { return chrome(); }) {
    screen.clear(0x70);  // "N/W"
    screen.hide_cursor();
    desktop = std::make_unique<Desktop>(*this);
    input.set_key_hook([this](int key) { return desktop->route_key(key); });
    input.set_key(keys::kPaste, [this](int) { LGETCLIPBOARD(*this); });
    input.set_key(keys::kAltV, [this](int) { LGETCLIPBOARD(*this); });
    input.set_key(keys::kCopy, [this](int) { LSETCLIPBOARD(*this); });
}

Ui::~Ui() = default;

Chrome Ui::chrome() const { return desktop ? desktop->chrome() : Chrome{}; }

void Ui::note(const char* kind, std::string title, std::string text, std::string answer) {
    backend.note_dialog({kind, std::move(title), std::move(text), std::move(answer)});
}

}  // namespace tarvo
