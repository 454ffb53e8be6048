// What the entry engines (forms, item lists, grids) ask of the parts above them. The part
// that runs an engine passes one object down, as it passes the operator; each default
// answers as when nothing above provides the service.
#pragma once

namespace tarvo {

class EntryServices {
public:
    virtual ~EntryServices() = default;
    // After every accepted value of a form or a list: the open declaration's own values
    // into the terminal's working copies (so that a recovery after a crash finds them).
    virtual void keep_values() {}
    // Alt+W: the intermediate save (none here: nothing happens).
    virtual void save() {}
    // Alt+K: starts a calculator outside the program; false when none started (the engine
    // then opens its own). The default starts the desktop's calculator program.
    [[nodiscard]] virtual bool desktop_calculator();

    // The defaults alone: for engines run outside an open declaration's screens.
    static EntryServices& none();
};

}  // namespace tarvo
