/* Taking in corner summaries: each record merged into the tree of groups,
 * a cell that is the same as in a corner taken before done again by its
 * steps, in pieces of a number of records. */
#include <algorithm>
#include <charconv>
#include <cmath>

#include "kit_state.h"
#include "kit_summary.h"

namespace cli::kit {

namespace {

/* A number from text; NaN when it is none. */
double to_number(std::string_view text)
{
    double v = NAN;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    return r.ec == std::errc() && r.ptr == text.data() + text.size() ? v : NAN;
}

long to_long(std::string_view text)
{
    long v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

/* Whether two values of a property are the same. */
bool same_value(const Property &p, std::string_view a, std::string_view b)
{
    if (a == b)
        return true;
    if (p.compare != Compare::Number)
        return false;
    double x = to_number(a), y = to_number(b);
    return std::fabs(x - y) <= 1e-6 * std::max(std::fabs(x), std::fabs(y));
}

} // namespace

void Comparison::State::spread(uint32_t n, size_t c, double v, int line)
{
    Node &node = nodes[n];
    if (node.spread < 0) {
        node.spread = (int32_t)spreads.size();
        spreads.push_back({v, v, c, c, line, line, 0, 0});
    }
    Spread &s = spreads[(size_t)node.spread];
    if (v < s.low)
        s = {v, s.high, c, s.high_corner, line, s.high_line, s.log_sum, s.positive};
    if (v > s.high)
        s = {s.low, v, s.low_corner, c, s.low_line, line, s.log_sum, s.positive};
    if (v > 0) {
        s.log_sum += std::log(v);
        s.positive++;
    }
}

void Comparison::State::fact(uint32_t n, size_t c, std::string_view name, std::string_view value,
                             int line, Step *step)
{
    Node &node = nodes[n];
    const Property *p = find_property(node.kind, name);
    if (!p)
        return; /* a newer worker's property: nothing compares it */
    if (p->compare == Compare::Spread) {
        double v = to_number(value);
        if (std::isnan(v))
            return;
        spread(n, c, v, line);
        if (step)
            step->number = v;
        return;
    }
    Fact *f = nullptr;
    for (Fact &x : node.facts)
        if (x.property == p)
            f = &x;
    if (!f) {
        node.facts.push_back({p, facts++, {}});
        f = &node.facts.back();
    }
    fact_lines[c].set(f->id, line);
    uint32_t row = kNone;
    for (Variant &v : f->variants)
        if (same_value(*p, v.value, value)) {
            row = v.corners;
            break;
        }
    if (row == kNone) {
        Variant v;
        v.value = std::string(value);
        v.corners = row = sets.make();
        f->variants.push_back(std::move(v));
    }
    sets.set(row, c);
    if (step) {
        step->fact = f->id;
        step->variant = row;
    }
}

bool Comparison::State::merge(Pending &p, size_t &budget)
{
    Parse &at = p.at;
    while (!at.rest.empty() && budget > 0) {
        size_t nl = at.rest.find('\n');
        std::string_view line = at.rest.substr(0, nl);
        at.rest.remove_prefix(nl == std::string_view::npos ? at.rest.size() : nl + 1);
        record(at, line);
        budget--;
    }
    if (!at.rest.empty())
        return false;
    if (corners[at.c].read)
        sets.set(nodes[0].present, at.c);
    ranked(at.c);
    return true;
}

void Comparison::State::record(Parse &at, std::string_view text)
{
    Corner &corner = corners[at.c];
    split_record(text, at.f, at.scratch);
    const std::vector<std::string_view> &f = at.f;
    const char kind = f[0].size() == 1 ? f[0][0] : '?';
    if (kind != 'M')
        at.last = nullptr;
    if ((kind == 'G' || kind == 'T') && f.size() >= 6) {
        /* G depth kind key label line [hash]; T depth key label line shape */
        const bool table = kind == 'T';
        size_t depth = (size_t)to_long(f[1]);
        if (depth < 1 || depth > at.stack.size())
            return; /* not below a group this summary named */
        Kind k = table ? Kind::Table : f[2] == "c" ? Kind::Cell : f[2] == "p" ? Kind::Pin
                                                                               : Kind::Arc;
        std::string_view key = f[table ? 2 : 3], label = f[table ? 3 : 4];
        int line = (int)to_long(f[table ? 4 : 5]);
        if (k == Kind::Cell)
            at.cell_line = line; /* the lines below it are told from it */
        else
            line += at.cell_line;
        at.stack.resize(depth);
        at.current = child(at.stack.back(), key, k, label.empty() ? key : label);
        at.stack.push_back({at.current, 0});
        sets.set(nodes[at.current].present, at.c);
        group_lines[at.c].set(at.current, line);
        at.rank++;
        if (at.c < firsts[at.current].corner)
            firsts[at.current] = {at.c, at.rank};
        corner.cells += k == Kind::Cell;
        corner.tables += table;
        if (k == Kind::Cell) {
            at.steps = nullptr;
            uint64_t hash = 0;
            if (f.size() < 7 ||
                std::from_chars(f[6].data(), f[6].data() + f[6].size(), hash, 16).ec != std::errc())
                return;
            auto [it, added] = copies.try_emplace(at.current, CellCopy{hash, {}});
            if (added)
                at.steps = &it->second.steps; /* the first of its kind: its steps are kept */
            else if (it->second.hash == hash && replay(at, it->second))
                return;
            return;
        }
        Step step{kind, at.current};
        step.delta = line - at.cell_line;
        if (table && !f[5].empty())
            fact(at.current, at.c, "shape", f[5], line, &step);
        if (at.steps)
            at.steps->push_back(step);
    } else if (kind == 'F' && f.size() >= 4) {
        int line = (int)to_long(f[3]) + at.cell_line;
        Step step{'F', at.current};
        step.delta = line - at.cell_line;
        fact(at.current, at.c, f[1], f[2], line, &step);
        if (at.steps)
            at.steps->push_back(step);
    } else {
        other(at);
    }
}

bool Comparison::State::replay(Parse &at, const CellCopy &copy)
{
    /* the cell's records run to the next cell or the end; they must be the
     * same kinds in the same order as the copy's, else they are read */
    auto ends_cell = [](std::string_view r) { return r.rfind("G\t1\t", 0) == 0 || r.rfind("E\t", 0) == 0; };
    size_t k = 0;
    for (std::string_view scan = at.rest; !scan.empty() && !ends_cell(scan);) {
        char t = scan[0];
        if (t == 'G' || t == 'T' || t == 'F') {
            if (k == copy.steps.size() || copy.steps[k].type != t)
                return false;
            k++;
        }
        size_t nl = scan.find('\n');
        scan.remove_prefix(nl == std::string_view::npos ? scan.size() : nl + 1);
    }
    if (k != copy.steps.size())
        return false;
    Corner &corner = corners[at.c];
    k = 0;
    while (!at.rest.empty() && !ends_cell(at.rest)) {
        size_t nl = at.rest.find('\n');
        std::string_view text = at.rest.substr(0, nl);
        at.rest.remove_prefix(nl == std::string_view::npos ? at.rest.size() : nl + 1);
        if (text[0] != 'G' && text[0] != 'T' && text[0] != 'F') {
            split_record(text, at.f, at.scratch);
            if (at.f[0] != "M")
                at.last = nullptr;
            other(at);
            continue;
        }
        at.last = nullptr;
        const Step &step = copy.steps[k++];
        const int line = at.cell_line + step.delta;
        if (step.type != 'F') {
            at.current = step.node;
            sets.set(nodes[step.node].present, at.c);
            group_lines[at.c].set(step.node, line);
            at.rank++;
            if (at.c < firsts[step.node].corner)
                firsts[step.node] = {at.c, at.rank};
            corner.tables += step.type == 'T';
        }
        if (step.fact != kNone) {
            sets.set(step.variant, at.c);
            fact_lines[at.c].set(step.fact, line);
        } else if (!std::isnan(step.number)) {
            spread(step.node, at.c, step.number, line);
        }
    }
    at.stack.resize(2); /* the cell's level; what follows is the next cell */
    return true;
}

void Comparison::State::other(Parse &at)
{
    Corner &corner = corners[at.c];
    const std::vector<std::string_view> &f = at.f;
    const char kind = f[0].size() == 1 ? f[0][0] : '?';
    if (kind == 'R' && f.size() >= 8) {
        Report r;
        r.rule = std::string(f[1]);
        long severity = to_long(f[2]);
        r.severity = severity <= 0 ? Severity::Note : severity == 1 ? Severity::Warning
                                                                    : Severity::Error;
        r.counted = f[3] == "1";
        r.code = r.rule.rfind("kit-", 0) == 0 ? KO4DR_SEMANTIC_ERROR : KO4DR_SYNTAX_ERROR;
        r.file = std::string(f[4]);
        r.line = (int)to_long(f[5]);
        r.path = std::string(f[6]);
        r.text = std::string(f[7]);
        add(at.current, 0, at.c, std::move(r));
        at.last = &reports.back().report;
        at.reported = true;
    } else if (kind == 'M' && f.size() >= 2 && at.last) {
        at.last->more.emplace_back(f[1]);
    } else if (kind == 'V' && f.size() >= 2 && place[at.c] >= 0) {
        grids[(size_t)place[at.c]].push_back(grid_record(at.current, at.c, f));
    } else if (kind == 'C' && f.size() >= 6) {
        corner.library = std::string(f[1]);
        corner.process = std::string(f[2]);
        corner.voltage = std::string(f[3]);
        corner.temperature = std::string(f[4]);
        corner.conditions = std::string(f[5]);
    } else if (kind == 'E' && f.size() >= 2) {
        corner.read = f[1] == "read";
        if (!corner.read)
            corner.reason = f.size() >= 3 && !f[2].empty() ? std::string(f[2]) : "not read";
        if (!corner.read && !at.reported) { /* else the reader's reports say why */
            Report r;
            r.severity = Severity::Error;
            r.counted = true;
            r.code = KO4DR_INVALID_VALUE;
            r.text = "the corner was not read: " + corner.reason;
            add(0, 0, at.c, std::move(r));
        }
    }
}

TableGrid Comparison::State::grid_record(uint32_t n, size_t c, const std::vector<std::string_view> &f)
{
    TableGrid t;
    t.node = n;
    t.line = group_lines[c].get(n);
    size_t dims = (size_t)to_long(f[1]), at = 2, count = 1;
    for (size_t k = 0; k < dims && at < f.size(); k++, at++) {
        t.grid.sizes.push_back((int32_t)to_long(f[at]));
        count *= (size_t)std::max(t.grid.sizes.back(), 0);
    }
    for (size_t k = 0; k < t.grid.sizes.size(); k++) {
        t.grid.axes.emplace_back();
        for (int32_t j = 0; j < t.grid.sizes[k] && at < f.size(); j++)
            t.grid.axes.back().push_back(to_number(f[at++]));
    }
    for (size_t e = 0; e < count && at < f.size(); e++)
        t.grid.entries.push_back(to_number(f[at++]));
    for (const Fact &x : nodes[n].facts)
        if (x.property->name == std::string_view("shape"))
            for (const Variant &v : x.variants)
                if (sets.has(v.corners, c))
                    t.variables = v.value.substr(std::min(v.value.find(' '), v.value.size()));
    return t;
}

bool Comparison::take(size_t c, std::string summary)
{
    /* whole only when it ends with its E record */
    size_t last = summary.size() >= 2 ? summary.rfind('\n', summary.size() - 2) : std::string::npos;
    std::string_view end = std::string_view(summary).substr(last == std::string::npos ? 0 : last + 1);
    if (summary.empty() || summary.back() != '\n' || end.rfind("E\t", 0) != 0)
        return false;
    auto p = std::make_unique<State::Pending>();
    p->text = std::move(summary);
    p->at.c = c;
    p->at.rest = p->text;
    state_->pending.push_back(std::move(p));
    return true;
}

bool Comparison::advance(size_t records)
{
    State &s = *state_;
    while (!s.pending.empty() && records > 0) {
        if (!s.merge(*s.pending.front(), records))
            return true;
        s.pending.pop_front();
    }
    return !s.pending.empty();
}

} // namespace cli::kit
