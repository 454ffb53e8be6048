#include "ui/dialog.h"

#include <algorithm>

#include "ui/colors.h"
#include "ui/desktop.h"
#include "ui/keys.h"
#include "ui/msgbox.h"
#include "ui/ui.h"
#include "ui/windows.h"

namespace tarvo {

LDialog::LDialog(Ui& ui, int top, int left, int bottom, int right)
    : nTop(top), nLeft(left), nBottom(bottom), nRight(right), ui_(ui) {}

LDialog::~LDialog() = default;

LWindowMain::LWindowMain(Ui& ui) : LDialog(ui) {
    nWnd = 0;
    lBoxClose = true;
}

void LDialog::draw_frame() {
    const std::uint8_t attr = color_attr(cColor, 0x70);
    ui_.screen.fill(nTop, nLeft, nBottom, nRight, ' ', attr);
    draw_box(ui_.screen, nTop, nLeft, nBottom, nRight, attr);
    if (!title_.empty()) {
        const int room = std::max(0, nRight - nLeft - 3);
        const std::string t = " " + title_.substr(0, std::size_t(room)) + " ";
        ui_.screen.write(nTop, nLeft + std::max(1, (nRight - nLeft + 1 - int(t.size())) / 2), t, attr);
    }
}

bool LDialog::create() {
    if (lShow && !lClosed) return true;
    if (is_main()) {
        ui_.screen.clear(color_attr(cColor, 0x70));
    } else {
        nTop = std::clamp(nTop, 0, Screen::kRows - 1);
        nLeft = std::clamp(nLeft, 0, Screen::kCols - 1);
        nBottom = std::clamp(nBottom, nTop, Screen::kRows - 1);
        nRight = std::clamp(nRight, nLeft, Screen::kCols - 1);
        saved_ = ui_.screen.save(nTop, nLeft, nBottom, nRight);
        draw_frame();
    }
    lShow = true;
    lClosed = false;
    return true;
}

void LDialog::showWindow() { create(); }

int LDialog::activate() {
    showWindow();
    nEnd = 0;
    for (;;) {
        nExit = ui_.input.read_key(Input::kForever, Input::Mode::Normal);
        if (nEnd) break;
        if (nExit == keys::kEsc && lExitEsc) break;
    }
    return nExit;
}

void LDialog::close() {
    if (lClosed) return;
    for (auto it = aSetKey.rbegin(); it != aSetKey.rend(); ++it) {
        if (it->second) ui_.input.set_key(it->first, it->second);
        else ui_.input.pop_key(it->first);
    }
    aSetKey.clear();
    if (saved_) ui_.screen.restore(*saved_);
    saved_.reset();
    lClosed = true;
    lShow = false;
}

void LDialog::setKey(int key, Input::KeyAction action) {
    Input::KeyAction previous = ui_.input.binding(key);
    if (previous) ui_.input.set_key(key, std::move(action));
    else ui_.input.push_key(key, std::move(action));
    aSetKey.emplace_back(key, std::move(previous));
}

ReadResult LDialog::readmodal(std::vector<Get>& gets, ReadOptions options) {
    if (options.color_inactive.empty()) options.color_inactive = csColorGet;
    if (options.color_active.empty()) options.color_active = csColorGetActive;
    return READ(ui_, gets, options);
}

void LDialog::cTitle(std::string_view title) {
    title_ = std::string(title);
    if (lShow && !lClosed && !is_main()) {
        const std::uint8_t attr = color_attr(cColor, 0x70);
        for (int c = nLeft + 1; c < nRight; ++c) ui_.screen.put(nTop, c, 0xC4, attr);
        const int room = std::max(0, nRight - nLeft - 3);
        const std::string t = " " + title_.substr(0, std::size_t(room)) + " ";
        if (!title_.empty()) ui_.screen.write(nTop, nLeft + std::max(1, (nRight - nLeft + 1 - int(t.size())) / 2), t, attr);
    }
}

LDialog& LWINDOWMAIN(Ui& ui) { return ui.desktop->main(); }
LDialog* LWINDOWLAST(Ui& ui) { return ui.desktop->windows.back().get(); }
LDialog* LWINDOWACTIVE(Ui& ui) { return ui.desktop->active_window(); }

LDialog& LDIALOG(Ui& ui, int top, int left, int bottom, int right) {
    auto& w = ui.desktop->windows.emplace_back(std::make_unique<LDialog>(ui, top, left, bottom, right));
    w->nWnd = ui.desktop->next_window_number++;
    return *w;
}

LDialog& LDLGSHOW(Ui& ui, int top, int left, int bottom, int right, std::string_view title) {
    LDialog& d = LDIALOG(ui, top, left, bottom, right);
    d.cTitle(title);
    d.showWindow();
    return d;
}

void close_dialog(Ui& ui, LDialog& dialog) {
    if (dialog.is_main()) return;
    dialog.close();
    ui.desktop->remove(dialog);
}

void LDLGCLOSE(Ui& ui) {
    LDialog* active = ui.desktop->active_window();
    if (!active || active->is_main()) {
        LMSG(ui, ":close() ignored. Window active not found.");
        return;
    }
    close_dialog(ui, *active);
}

}  // namespace tarvo
