#include "entry/browse.h"

#include <algorithm>

#include "core/picture.h"
#include "core/text.h"
#include "store/access.h"
#include "store/table.h"
#include "ui/colors.h"
#include "ui/dialog.h"
#include "ui/keys.h"
#include "ui/statusbar.h"
#include "ui/ui.h"

namespace tarvo {

namespace {

constexpr std::uint8_t kVertical = 0xB3, kHorizontal = 0xC4, kCross = 0xC5, kUpTee = 0xC1;

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper_char(static_cast<unsigned char>(a[i])) != upper_char(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

bool is_letter(int c) {
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || upper_char(u) != u || lower_char(u) != u;
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }

bool accepts(const JumpRule& rule, int c) {
    switch (rule.chars) {
        case JumpRule::Chars::Digits: return is_digit(c);
        case JumpRule::Chars::Letters: return is_letter(c);
        case JumpRule::Chars::Any: return c >= 32 && c != 127;
    }
    return false;
}

}  // namespace

BrowseColumn browse_column(std::string heading, std::string field, std::string picture, int width) {
    BrowseColumn c;
    c.heading = {std::move(heading)};
    c.field = std::move(field);
    c.picture = std::move(picture);
    c.width = width;
    return c;
}

// ---------------------------------------------------------------- TableSource

TableSource::TableSource(store::Access& access, store::Table& table, Filter filter) : access_(access), table_(table) {
    if (filter) {
        saved_filter_ = table_.filter();
        own_filter_ = true;
        table_.set_filter(std::move(filter));
    }
}

TableSource::~TableSource() {
    if (own_filter_) table_.set_filter(saved_filter_);
}

bool TableSource::go_top() {
    table_.go_top();
    return !table_.eof();
}

bool TableSource::go_bottom() {
    table_.go_bottom();
    return !table_.eof();
}

bool TableSource::valid() const {
    if (!table_.is_open() || table_.eof() || table_.deleted()) return false;
    return !table_.filter() || table_.filter()(table_);
}

long TableSource::skip(long n) { return access_.SKIPPED(table_, n, false); }

BrowseSource::Position TableSource::position() const { return table_.recno(); }

bool TableSource::go_to(Position p) {
    table_.go_to(std::uint32_t(p));
    return valid();
}

Value TableSource::get(std::string_view field) const {
    const int i = table_.field_index(field);
    return i < 0 || table_.eof() ? Value() : table_.get(std::size_t(i));
}

int TableSource::width_of(std::string_view field) const {
    const int i = table_.field_index(field);
    if (i < 0) return 0;
    const store::FieldDef& f = table_.field(std::size_t(i));
    return f.type == store::FieldType::Date ? 10 : f.type == store::FieldType::Memo ? 10 : f.length;
}

std::size_t TableSource::order_count() const { return table_.index_count(); }
std::size_t TableSource::order() const { return table_.order(); }

void TableSource::set_order(std::size_t order) {
    if (order <= table_.index_count() && order != table_.order()) table_.set_order(order);
}

bool TableSource::seek(std::string_view prefix) {
    if (table_.order() == 0) return false;
    const bool found = table_.seek(Value(std::string(prefix)), true);
    if (table_.eof()) {
        table_.go_bottom();
        return false;
    }
    return found;
}

// ---------------------------------------------------------------- RowsSource

RowsSource::RowsSource(std::vector<std::string> fields) : fields_(std::move(fields)) {}

std::size_t RowsSource::field_index(std::string_view field) const {
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (same_name(fields_[i], field)) return i;
    return fields_.size();
}

std::size_t RowsSource::add_row(std::vector<Value> values) {
    values.resize(fields_.size());
    rows_.push_back(std::move(values));
    for (Order& o : orders_) {  // placed last until the orders are sorted again
        o.rows.push_back(rows_.size() - 1);
        o.keys.push_back(o.key(*this, rows_.size() - 1));
        o.rank.push_back(o.rows.size() - 1);
    }
    return rows_.size() - 1;
}

Value& RowsSource::at(std::size_t row, std::string_view field) {
    const std::size_t i = field_index(field);
    if (row >= rows_.size() || i >= fields_.size()) throw std::out_of_range("RowsSource: no such cell");
    return rows_[row][i];
}

const Value& RowsSource::at(std::size_t row, std::string_view field) const {
    return const_cast<RowsSource*>(this)->at(row, field);
}

std::size_t RowsSource::add_order(Key key) {
    orders_.push_back(Order{std::move(key), {}, {}, {}});
    sort_orders();
    return orders_.size();
}

void RowsSource::sort_orders() {
    const std::size_t current = valid() ? position() : rows_.size();
    for (Order& o : orders_) {
        std::vector<std::pair<std::string, std::size_t>> items;
        items.reserve(rows_.size());
        for (std::size_t r = 0; r < rows_.size(); ++r) items.emplace_back(o.key(*this, r), r);
        std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        o.rows.resize(items.size());
        o.keys.resize(items.size());
        o.rank.assign(items.size(), 0);
        for (std::size_t k = 0; k < items.size(); ++k) {
            o.keys[k] = std::move(items[k].first);
            o.rows[k] = items[k].second;
            o.rank[items[k].second] = k;
        }
    }
    if (current < rows_.size()) rank_ = rank_of(current);
}

std::size_t RowsSource::row_at(std::size_t rank) const { return order_ == 0 ? rank : orders_[order_ - 1].rows[rank]; }
std::size_t RowsSource::rank_of(std::size_t row) const { return order_ == 0 ? row : orders_[order_ - 1].rank[row]; }

bool RowsSource::go_top() {
    rank_ = rows_.empty() ? rows_.size() : 0;
    return !rows_.empty();
}

bool RowsSource::go_bottom() {
    rank_ = rows_.empty() ? 0 : rows_.size() - 1;
    return !rows_.empty();
}

long RowsSource::skip(long n) {
    if (!valid()) return 0;
    const long target = std::clamp(long(rank_) + n, 0L, long(rows_.size()) - 1);
    const long moved = target - long(rank_);
    rank_ = std::size_t(target);
    return moved;
}

BrowseSource::Position RowsSource::position() const { return valid() ? row_at(rank_) : rows_.size(); }

bool RowsSource::go_to(Position p) {
    if (p >= rows_.size()) return false;
    rank_ = rank_of(std::size_t(p));
    return true;
}

Value RowsSource::get(std::string_view field) const {
    const std::size_t i = field_index(field);
    if (!valid() || i >= fields_.size()) return Value();
    return rows_[row_at(rank_)][i];
}

void RowsSource::set_order(std::size_t order) {
    if (order > orders_.size()) return;
    const bool was_valid = valid();
    const std::size_t row = was_valid ? row_at(rank_) : 0;
    order_ = order;
    if (was_valid) rank_ = rank_of(row);
}

bool RowsSource::seek(std::string_view prefix) {
    if (order_ == 0 || rows_.empty()) return false;
    const auto& keys = orders_[order_ - 1].keys;
    const auto it = std::lower_bound(keys.begin(), keys.end(), prefix,
                                     [](const std::string& k, std::string_view p) { return std::string_view(k) < p; });
    if (it == keys.end()) {
        rank_ = rows_.size() - 1;
        return false;
    }
    rank_ = std::size_t(it - keys.begin());
    return it->compare(0, prefix.size(), prefix) == 0;
}

// ---------------------------------------------------------------- Browse

Browse::Browse(Ui& ui, BrowseSource& source) : ui_(ui), source_(source) {
    colors.normal = color_attr(ui.state.COR_2_CLI, 0x1F);
    colors.heading = color_attr(ui.state.COR_1_CLI, 0x1E);
    colors.highlight = std::uint8_t(ui.state.COR_ESCOL);
    colors.row = colors.normal;
    colors.frame = colors.normal;
}

Browse::~Browse() { close(); }

int Browse::column_width(std::size_t c) const {
    const BrowseColumn& col = columns[c];
    int w = col.width;
    if (w <= 0 && !col.picture.empty()) {
        const Picture pic = Picture::parse(col.picture);
        if (pic.scroll_width > 0)
            w = pic.scroll_width;
        else if (pic.date)
            w = 10;
        else if (pic.has_template())
            w = int(pic.tmpl.size());
    }
    if (w <= 0 && !col.field.empty()) w = source_.width_of(col.field);
    if (col.width <= 0)
        for (const auto& h : col.heading) w = std::max(w, int(h.size()));
    if (w <= 0) w = 10;
    return w;
}

std::string Browse::cell_text(std::size_t c) const {
    const BrowseColumn& col = columns[c];
    return shown(c, col.value ? col.value(source_) : source_.get(col.field));
}

std::string Browse::shown(std::size_t c, const Value& v) const {
    const BrowseColumn& col = columns[c];
    const int w = widths_[c];
    std::string s = transform(v, col.picture);
    if (v.is_number()) {
        const std::string t = trim(s);
        if (int(t.size()) <= w) return pad_left(t, std::size_t(w));
    }
    return pad_right(s, std::size_t(w));
}

Browse::Row Browse::read_row() const {
    Row r;
    r.pos = source_.position();
    r.cells.reserve(columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) r.cells.push_back(cell_text(c));
    return r;
}

void Browse::layout() {
    if (frame == Frame::Box) {
        in_top_ = top + 1;
        in_left_ = left + 1;
        in_bottom_ = bottom - 1;
        in_right_ = right - 1;
    } else {
        in_top_ = top;
        in_left_ = left;
        in_bottom_ = bottom;
        in_right_ = right;
    }
    widths_.clear();
    heading_rows_ = 0;
    bool column_footers = false;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        widths_.push_back(column_width(c));
        heading_rows_ = std::max(heading_rows_, int(columns[c].heading.size()));
        column_footers = column_footers || !columns[c].footer.empty();
    }
    data_top_ = in_top_ + heading_rows_ + (heading_rows_ > 0 ? 1 : 0);
    int footer_rows = 0;
    if (column_footers) footer_rows += 2;
    if (!footer.empty()) footer_rows += column_footers ? 1 : 2;
    footer_top_ = in_bottom_ - footer_rows + 1;
    data_rows_ = std::max(1, footer_top_ - data_top_);
    frozen = std::clamp(frozen, 0, int(columns.size()));
    left_col_ = std::clamp(left_col_, frozen, std::max(frozen, int(columns.size()) - 1));
    col_ = std::clamp(col_, 0, std::max(0, int(columns.size()) - 1));
}

void Browse::fill_page(int wanted_row) {
    page_.clear();
    cur_ = 0;
    if (!source_.valid() && !source_.go_top()) return;
    const BrowseSource::Position current = source_.position();
    source_.skip(-std::clamp(wanted_row, 0, data_rows_ - 1));
    page_.push_back(read_row());
    while (int(page_.size()) < data_rows_ && source_.skip(1) == 1) page_.push_back(read_row());
    if (int(page_.size()) < data_rows_ && source_.go_to(page_.front().pos)) {
        std::vector<Row> above;
        while (int(page_.size() + above.size()) < data_rows_ && source_.skip(-1) == -1) above.push_back(read_row());
        page_.insert(page_.begin(), std::make_move_iterator(above.rbegin()), std::make_move_iterator(above.rend()));
    }
    for (std::size_t i = 0; i < page_.size(); ++i)
        if (page_[i].pos == current) cur_ = int(i);
    source_.go_to(page_[std::size_t(cur_)].pos);
}

void Browse::place_columns() {
    placed_.clear();
    int x = in_left_;
    auto place = [&](int c) {
        if (x > in_right_) return false;
        const int w = std::min(widths_[std::size_t(c)], in_right_ - x + 1);
        placed_.push_back({c, x, w});
        x += w + 1;
        return true;
    };
    for (int c = 0; c < frozen; ++c)
        if (!place(c)) return;
    for (int c = std::max(left_col_, frozen); c < int(columns.size()); ++c)
        if (!place(c)) return;
}

void Browse::draw_row(int i) {
    Screen& s = ui_.screen;
    const int y = data_top_ + i;
    const bool current = new_row_ ? i == int(page_.size()) : i == cur_ && !page_.empty() && !unselected_;
    const Row* row = i < int(page_.size()) ? &page_[std::size_t(i)] : nullptr;
    const bool proposed = new_row_ && i == int(page_.size());
    const std::uint8_t base = current ? (cell_cursor ? colors.row : colors.highlight) : colors.normal;
    s.fill(y, in_left_, y, in_right_, ' ', base);
    for (std::size_t k = 0; k < placed_.size(); ++k) {
        const Placed& p = placed_[k];
        const std::uint8_t attr = current && cell_cursor && p.column == col_ ? colors.highlight : base;
        const std::string text = row        ? row->cells[std::size_t(p.column)].substr(0, std::size_t(p.width))
                                 : proposed ? new_row_text(std::size_t(p.column)).substr(0, std::size_t(p.width))
                                            : "";
        s.write(y, p.x, pad_right(text, std::size_t(p.width)), attr);
        if (k + 1 < placed_.size()) s.put(y, p.x + p.width, kVertical, base);
    }
}

void Browse::draw_frame_extras() {
    if (frame != Frame::Box) return;
    Screen& s = ui_.screen;
    for (int c = left + 1; c < right; ++c) s.put(bottom, c, kHorizontal, colors.frame);
    if (!prefix_.empty()) {
        const std::string shown = " " + prefix_.substr(0, std::size_t(std::max(0, right - left - 4))) + " ";
        s.write(bottom, std::max(left + 1, right - 1 - int(shown.size())), shown, colors.frame);
    }
}

void Browse::draw() {
    if (!opened_) return;
    Screen& s = ui_.screen;
    place_columns();
    // Headings and their separator.
    for (int h = 0; h < heading_rows_; ++h) {
        const int y = in_top_ + h;
        s.fill(y, in_left_, y, in_right_, ' ', colors.heading);
        for (std::size_t k = 0; k < placed_.size(); ++k) {
            const Placed& p = placed_[k];
            const auto& lines = columns[std::size_t(p.column)].heading;
            const std::string text = h < int(lines.size()) ? lines[std::size_t(h)] : "";
            s.write(y, p.x, pad_right(text, std::size_t(p.width)), colors.heading);
            if (k + 1 < placed_.size()) s.put(y, p.x + p.width, kVertical, colors.heading);
        }
    }
    auto separator = [&](int y, std::uint8_t joint) {
        s.fill(y, in_left_, y, in_right_, kHorizontal, colors.heading);
        for (std::size_t k = 0; k + 1 < placed_.size(); ++k)
            s.put(y, placed_[k].x + placed_[k].width, joint, colors.heading);
    };
    if (heading_rows_ > 0) separator(data_top_ - 1, kCross);
    for (int i = 0; i < data_rows_; ++i) draw_row(i);
    // Footers.
    int y = footer_top_;
    bool column_footers = false;
    for (const auto& c : columns) column_footers = column_footers || !c.footer.empty();
    if (column_footers && y <= in_bottom_) {
        separator(y++, kCross);
        s.fill(y, in_left_, y, in_right_, ' ', colors.heading);
        for (std::size_t k = 0; k < placed_.size(); ++k) {
            const Placed& p = placed_[k];
            s.write(y, p.x, pad_right(columns[std::size_t(p.column)].footer, std::size_t(p.width)), colors.heading);
            if (k + 1 < placed_.size()) s.put(y, p.x + p.width, kVertical, colors.heading);
        }
        ++y;
    }
    if (!footer.empty() && y <= in_bottom_) {
        if (!column_footers) separator(y++, kUpTee);
        s.write(y, in_left_, pad_right(footer, std::size_t(in_right_ - in_left_ + 1)), colors.heading);
    }
    draw_frame_extras();
    const Cell c = current_cell();
    s.set_cursor(c.row, c.col, false);
}

void Browse::open() {
    if (opened_) return;
    layout();
    if (frame == Frame::Box) {
        LDialog& d = LDIALOG(ui_, top, left, bottom, right);
        d.cColor = ACHACOR(colors.frame);
        d.cTitle(title);
        d.showWindow();
        dialog_ = &d;
    }
    saved_status_ = current_status_bar(ui_).part(0).text;
    if (!hint.empty()) set_status_text(ui_, hint);
    opened_ = true;
    if (start_at_top || !source_.valid()) source_.go_top();
    if (!start_near.empty()) {
        // The longest beginning of the text that some row starts with; else the first row.
        std::string wanted = start_near;
        while (!wanted.empty() && !find_typed(wanted)) wanted.pop_back();
        if (wanted.empty()) source_.go_top();
    }
    fill_page(0);
    set_new_row(page_.empty() && append_row);
    unselected_ = unselected && !page_.empty() && !new_row_;
    draw();
}

void Browse::close() {
    if (!opened_) return;
    opened_ = false;
    if (!hint.empty()) set_status_text(ui_, saved_status_);
    if (dialog_) close_dialog(ui_, *dialog_);
    dialog_ = nullptr;
}

void Browse::keep_hint() {
    if (!opened_ || hint.empty()) return;
    LSBPart& status = current_status_bar(ui_).part(0);
    if (trim(status.text).empty()) status.setText(hint);
}

BrowseResult Browse::run() {
    ModalScope modal(ui_);
    open();
    BrowseResult result;
    for (;;) {
        keep_hint();
        const int key = ui_.input.read_key(Input::kForever, Input::Mode::Plain);
        result.last_key = key;
        const BrowseAction action = handle_key(key);
        if (action == BrowseAction::Continue) continue;
        result.taken = action == BrowseAction::Take && !page_.empty() && !new_row_ && !unselected_;
        break;
    }
    result.on_row = !page_.empty() && !new_row_;
    if (result.on_row) {
        result.position = page_[std::size_t(cur_)].pos;
        source_.go_to(result.position);
    }
    close();
    return result;
}

BrowseAction Browse::handle_key(int key) {
    if (auto h = hooks.find(key); h != hooks.end()) {
        prefix_.clear();
        const BrowseAction a = h->second(*this);
        if (a == BrowseAction::Continue && opened_) {
            if (!new_row_)
                refresh_all();
            else
                draw();
        }
        return a;
    }
    if (auto o = order_keys.find(key); o != order_keys.end()) {
        prefix_.clear();
        source_.set_order(o->second);
        if (!new_row_) fill_page(cur_);
        draw();
        return BrowseAction::Continue;
    }
    if (jump(key) || search(key)) return BrowseAction::Continue;
    if (key != keys::kBackspace) prefix_.clear();
    switch (key) {
        case keys::kEnter:
            if (unselected_) {
                // No row chosen yet: Enter takes nothing.
                ui_.backend.beep(800, 55);
                return BrowseAction::Continue;
            }
            return page_.empty() || new_row_ ? BrowseAction::Continue : BrowseAction::Take;
        case keys::kEsc: return BrowseAction::Leave;
        case keys::kUp:
        case keys::kDown:
            if (unselected_) {
                // The first arrow chooses the row the list stands on.
                unselected_ = false;
                draw();
                return BrowseAction::Continue;
            }
            break;
        case keys::kMouse: {
            const InputEvent& m = ui_.input.last_mouse();
            const int y = m.row - 1, i = y - data_top_;
            if (i >= 0 && i < int(page_.size()) && m.col >= in_left_ && m.col <= in_right_) {
                unselected_ = false;
                new_row_ = false;
                go_row(i);
                for (const Placed& p : placed_)
                    if (cell_cursor && m.col >= p.x && m.col < p.x + p.width) col_ = p.column;
            }
            draw();
            return BrowseAction::Continue;
        }
        default: break;
    }
    if (move(key)) {
        unselected_ = false;
        draw();
    } else {
        draw_frame_extras();
    }
    return BrowseAction::Continue;
}

void Browse::go_row(int i) {
    cur_ = i;
    source_.go_to(page_[std::size_t(i)].pos);
}

void Browse::scroll_down() {
    if (new_row_ || page_.empty()) {
        if (page_.empty() && append_row) set_new_row(true);
        return;
    }
    if (cur_ + 1 < int(page_.size())) {
        go_row(cur_ + 1);
        return;
    }
    source_.go_to(page_[std::size_t(cur_)].pos);
    if (source_.skip(1) == 1) {
        page_.push_back(read_row());
        if (int(page_.size()) > data_rows_) page_.erase(page_.begin());
        cur_ = int(page_.size()) - 1;
        return;
    }
    if (append_row) {
        set_new_row(true);
        if (int(page_.size()) >= data_rows_) {  // make room for the new row on the last line
            page_.erase(page_.begin());
            --cur_;
        }
    }
}

void Browse::leave_new_row() {
    new_row_ = false;
    if (page_.empty()) return;
    cur_ = int(page_.size()) - 1;
    source_.go_to(page_[std::size_t(cur_)].pos);
    fill_page(data_rows_ - 1);
}

void Browse::scroll_up() {
    if (new_row_) {
        leave_new_row();
        return;
    }
    if (page_.empty()) return;
    if (cur_ > 0) {
        go_row(cur_ - 1);
        return;
    }
    source_.go_to(page_.front().pos);
    if (source_.skip(-1) == -1) {
        page_.insert(page_.begin(), read_row());
        if (int(page_.size()) > data_rows_) page_.pop_back();
        cur_ = 0;
    }
}

void Browse::to_end(bool at_bottom) {
    new_row_ = false;
    if (at_bottom ? !source_.go_bottom() : !source_.go_top()) {
        page_.clear();
        set_new_row(append_row);
        return;
    }
    fill_page(at_bottom ? data_rows_ - 1 : 0);
}

void Browse::page(int direction) {
    if (page_.empty()) return;
    if (new_row_) {
        if (direction < 0) leave_new_row();
        return;
    }
    // The next page starts right after this one (reading one page of rows); the cursor
    // keeps its screen row, or goes to the first or last row when there is less than a
    // page left.
    const int n = int(page_.size());
    source_.go_to((direction > 0 ? page_.back() : page_.front()).pos);
    std::vector<Row> rows;
    while (int(rows.size()) < data_rows_ && source_.skip(direction) == direction) rows.push_back(read_row());
    if (rows.empty()) {
        go_row(direction > 0 ? n - 1 : 0);
        return;
    }
    const int k = int(rows.size());
    int wanted = cur_;
    if (direction > 0) {
        // Keep the last rows of this page above a short next page.
        std::vector<Row> next(std::make_move_iterator(page_.begin() + std::max(0, n + k - data_rows_)),
                              std::make_move_iterator(page_.end()));
        const int kept = int(next.size());
        next.insert(next.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
        wanted = k == data_rows_ ? cur_ : kept + cur_ + data_rows_ - n;
        page_ = std::move(next);
    } else {
        std::reverse(rows.begin(), rows.end());
        const int kept = std::min(n, data_rows_ - k);
        rows.insert(rows.end(), std::make_move_iterator(page_.begin()), std::make_move_iterator(page_.begin() + kept));
        wanted = k == data_rows_ ? cur_ : k + cur_ - data_rows_;
        page_ = std::move(rows);
    }
    go_row(std::clamp(wanted, 0, int(page_.size()) - 1));
}

bool Browse::scroll_columns(int direction) {
    if (direction > 0) {
        // Only while the last column is not wholly in view.
        if (placed_.empty()) place_columns();
        if (placed_.empty()) return false;
        const Placed& last = placed_.back();
        const bool last_whole = last.column == int(columns.size()) - 1 && last.width == widths_.back();
        if (last_whole || left_col_ + 1 >= int(columns.size())) return false;
        ++left_col_;
        return true;
    }
    if (left_col_ <= frozen) return false;
    --left_col_;
    return true;
}

void Browse::ensure_column_visible() {
    if (col_ < frozen) return;
    if (col_ < left_col_) left_col_ = col_;
    for (;;) {
        place_columns();
        const auto it = std::find_if(placed_.begin(), placed_.end(), [&](const Placed& p) { return p.column == col_; });
        if ((it != placed_.end() && it->width == widths_[std::size_t(col_)]) || left_col_ >= col_) break;
        ++left_col_;
    }
}

void Browse::set_current_column(int col) {
    col_ = std::clamp(col, 0, std::max(0, int(columns.size()) - 1));
    ensure_column_visible();
}

bool Browse::move(int key) {
    const int last_col = std::max(0, int(columns.size()) - 1);
    switch (key) {
        case keys::kDown: scroll_down(); return true;
        case keys::kUp: scroll_up(); return true;
        case keys::kPgDn: page(1); return true;
        case keys::kPgUp: page(-1); return true;
        case keys::kCtrlPgUp: to_end(false); return true;
        case keys::kCtrlPgDn: to_end(true); return true;
        case keys::kHome:
        case keys::kCtrlHome:
            if (cell_cursor)
                set_current_column(0);
            else
                to_end(false);
            return true;
        case keys::kEnd:
        case keys::kCtrlEnd:
            if (cell_cursor)
                set_current_column(last_col);
            else
                to_end(true);
            return true;
        case keys::kRight:
            if (cell_cursor)
                set_current_column(std::min(col_ + 1, last_col));
            else
                scroll_columns(1);
            return true;
        case keys::kLeft:
            if (cell_cursor)
                set_current_column(std::max(col_ - 1, 0));
            else
                scroll_columns(-1);
            return true;
        case keys::kCtrlRight:
        case keys::kCtrlLeft:
            if (scroll_columns(key == keys::kCtrlRight ? 1 : -1) && cell_cursor && col_ >= frozen) {
                place_columns();
                const bool shown =
                    std::any_of(placed_.begin(), placed_.end(), [&](const Placed& p) { return p.column == col_; });
                if (!shown) col_ = key == keys::kCtrlRight ? left_col_ : placed_.back().column;
            }
            return true;
        default: return false;
    }
}

bool Browse::shorten_prefix(bool& emptied) {
    if (prefix_.empty()) return false;
    prefix_.pop_back();
    emptied = prefix_.empty();
    if (emptied) draw_frame_extras();
    return true;
}

bool Browse::jump(int key) {
    if (jumps.empty()) return false;
    if (key == keys::kBackspace) {
        bool emptied = false;
        if (!shorten_prefix(emptied)) return false;
        if (emptied) return true;
    } else {
        if (key < 32 || key > 255 || key == 127) return false;
        const auto find_rule = [&](int c) -> const JumpRule* {
            for (const JumpRule& r : jumps)
                if (accepts(r, c)) return &r;
            return nullptr;
        };
        const bool digits = prefix_rule_ && prefix_rule_->chars == JumpRule::Chars::Digits;
        if (!prefix_.empty() && prefix_rule_ && (accepts(*prefix_rule_, key) || !digits)) {
            // A name goes on with whatever is typed (blanks, digits, punctuation).
            prefix_.push_back(char(key));
        } else if (!prefix_.empty() && digits && !is_letter(key)) {
            return true;  // the separators of a typed number are skipped
        } else {
            const JumpRule* rule = find_rule(key);
            if (!rule) return false;
            prefix_ = std::string(1, char(key));
            prefix_rule_ = rule;
        }
    }
    const std::string wanted = prefix_rule_->upper ? UPPER(prefix_) : prefix_;
    source_.set_order(prefix_rule_->order);
    new_row_ = false;
    unselected_ = false;
    source_.seek(wanted);
    fill_page(page_.empty() ? 0 : cur_);
    draw();
    return true;
}

bool Browse::find_typed(std::string_view typed) {
    const std::string wanted = trim_left(fold_key(typed));
    if (wanted.empty() || columns.empty()) return false;
    const bool had = source_.valid();
    const BrowseSource::Position back = had ? source_.position() : 0;
    // Column by column: a name typed is looked for in the first column before the others.
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (!source_.go_top()) return false;
        do {
            if (trim_left(fold_key(cell_text(c))).starts_with(wanted)) return true;
        } while (source_.skip(1) == 1);
    }
    if (had) source_.go_to(back);
    return false;
}

bool Browse::search(int key) {
    if (!type_search || !jumps.empty()) return false;
    if (key == keys::kBackspace) {
        bool emptied = false;
        if (!shorten_prefix(emptied)) return false;
        if (emptied) return true;
    } else {
        if (key < 32 || key > 255 || key == 127 || (key == ' ' && prefix_.empty())) return false;
        prefix_.push_back(char(key));
    }
    const BrowseSource::Position at = current_position();
    if (!find_typed(prefix_)) {
        // Nothing starts so: the character is not taken and the list stays where it was.
        if (key != keys::kBackspace) prefix_.pop_back();
        if (at != 0) source_.go_to(at);
        ui_.backend.beep(800, 55);
        draw_frame_extras();
        return true;
    }
    new_row_ = false;
    unselected_ = false;
    fill_page(page_.empty() ? 0 : cur_);
    draw();
    return true;
}

void Browse::set_new_row(bool on) {
    const bool arrived = on && !new_row_;
    new_row_ = on;
    if (arrived) arrived_on_new_row();
}

void Browse::refresh_all() {
    if (new_row_) {
        // The new row stays below the last record.
        if (source_.go_bottom()) {
            fill_page(data_rows_ - 1);
            if (int(page_.size()) >= data_rows_) page_.erase(page_.begin());
            cur_ = int(page_.size()) - 1;
        } else {
            page_.clear();
        }
        draw();
        return;
    }
    if (!page_.empty() && !source_.valid()) source_.go_to(page_[std::size_t(cur_)].pos);
    fill_page(cur_);
    if (page_.empty()) set_new_row(append_row);
    draw();
}

void Browse::new_row_stored() {
    const int line = std::min(int(page_.size()), data_rows_ - 1);
    new_row_ = false;
    fill_page(line);
    draw();
}

void Browse::refresh_current() {
    if (page_.empty() || new_row_) return;
    source_.go_to(page_[std::size_t(cur_)].pos);
    page_[std::size_t(cur_)] = read_row();
    if (opened_) {
        place_columns();
        draw_row(cur_);
    }
}

void Browse::restart() {
    new_row_ = false;
    source_.go_top();
    fill_page(0);
    if (page_.empty()) set_new_row(append_row);
    draw();
}

BrowseSource::Position Browse::current_position() const {
    return new_row_ || page_.empty() ? 0 : page_[std::size_t(cur_)].pos;
}

int Browse::current_screen_row() const { return data_top_ + (new_row_ ? int(page_.size()) : cur_); }

Browse::Cell Browse::current_cell() const {
    Cell c{current_screen_row(), in_left_, 0};
    for (const Placed& p : placed_)
        if (p.column == col_) {
            c.col = p.x;
            c.width = p.width;
        }
    return c;
}

}  // namespace tarvo
