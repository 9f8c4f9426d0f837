/* Merging corner summaries and comparing them. */
#include "kit_compare.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <unordered_map>

#include "kit_rules.h"
#include "kit_summary.h"
#include "kit_tables.h"
#include "output.h"

namespace cli::kit {

std::string conditions_text(const Corner &c)
{
    std::string s;
    auto add = [&s](const char *name, const std::string &v) {
        if (!v.empty())
            s.append(s.empty() ? "" : ", ").append(name).append(" ").append(v);
    };
    add("nom_process", c.process);
    add("nom_voltage", c.voltage);
    add("nom_temperature", c.temperature);
    if (!c.conditions.empty())
        s.append(s.empty() ? "" : " ").append("(").append(c.conditions).append(")");
    return s.empty() ? "no operating point given" : s;
}

namespace {

/* A set of corners by index: one word for up to 64 corners, a list of
 * words for more. */
class CornerSet {
public:
    explicit CornerSet(size_t n = 0) : more_(n > 64 ? (n + 63) / 64 : 0) {}
    /* The set whose words (one per 64 of n corners) are these. */
    CornerSet(const uint64_t *words, size_t n) : CornerSet(n)
    {
        for (size_t w = 0; w < this->words(); w++)
            word(w) = words[w];
    }
    void set(size_t i) { word(i / 64) |= uint64_t(1) << (i % 64); }
    bool has(size_t i) const { return word(i / 64) >> (i % 64) & 1; }
    size_t count() const
    {
        size_t n = 0;
        for (size_t w = 0; w < words(); w++)
            n += (size_t)__builtin_popcountll(word(w));
        return n;
    }
    bool empty() const { return count() == 0; }
    /* The corners, lowest first. */
    std::vector<size_t> list() const
    {
        std::vector<size_t> out;
        for (size_t w = 0; w < words(); w++)
            for (uint64_t b = word(w); b; b &= b - 1)
                out.push_back(w * 64 + (size_t)__builtin_ctzll(b));
        return out;
    }
    /* The lowest corner, or SIZE_MAX for none. */
    size_t first() const
    {
        for (size_t w = 0; w < words(); w++)
            if (word(w))
                return w * 64 + (size_t)__builtin_ctzll(word(w));
        return SIZE_MAX;
    }
    /* The corners of this set that other lacks. */
    CornerSet minus(const CornerSet &other) const
    {
        CornerSet out = *this;
        for (size_t w = 0; w < words(); w++)
            out.word(w) &= ~other.word(w);
        return out;
    }
    void add(const CornerSet &other)
    {
        for (size_t w = 0; w < words(); w++)
            word(w) |= other.word(w);
    }

private:
    size_t words() const { return more_.empty() ? 1 : more_.size(); }
    uint64_t &word(size_t w) { return more_.empty() ? one_ : more_[w]; }
    uint64_t word(size_t w) const { return more_.empty() ? one_ : more_[w]; }
    uint64_t one_ = 0;
    std::vector<uint64_t> more_;
};

/* The corner sets of every group and value, side by side in one array:
 * what a summary changes is then a few pages, not every record (which
 * matters after each fork of a worker, when a page written is a page
 * copied). */
class SetTable {
public:
    explicit SetTable(size_t corners) : corners_(corners), words_((corners + 63) / 64) {}
    /* A new, empty set; its number. */
    uint32_t make()
    {
        bits_.resize(bits_.size() + words_, 0);
        return (uint32_t)(bits_.size() / words_ - 1);
    }
    void set(uint32_t row, size_t c) { bits_[row * words_ + c / 64] |= uint64_t(1) << (c % 64); }
    bool has(uint32_t row, size_t c) const { return bits_[row * words_ + c / 64] >> (c % 64) & 1; }
    CornerSet get(uint32_t row) const { return CornerSet(&bits_[row * words_], corners_); }

private:
    size_t corners_, words_;
    std::vector<uint64_t> bits_;
};

/* Lines of one corner, by the number of a group or fact: kept apart from
 * the records, so that each corner writes an array of its own. */
class Lines {
public:
    void set(uint32_t i, int line)
    {
        if (i >= lines_.size())
            lines_.resize(i + i / 2 + 64, 0);
        lines_[i] = line;
    }
    /* The line, 0 when none was given. */
    int get(uint32_t i) const { return i < lines_.size() ? lines_[i] : 0; }

private:
    std::vector<int32_t> lines_;
};

/* One value of a property and the corners that give it. */
struct Variant {
    std::string value;
    uint32_t corners; /* its set */
};

struct Fact {
    const Property *property;
    uint32_t id; /* its number, for its lines */
    std::vector<Variant> variants;
};

/* The smallest and largest value of a spread property, with their corners. */
struct Spread {
    double low = 0, high = 0;
    size_t low_corner = 0, high_corner = 0;
    int low_line = 0, high_line = 0;
    double log_sum = 0; /* of the positive values, for their geometric mean */
    long positive = 0;
};

/* One group matched across corners. */
struct Node {
    uint32_t parent = 0;
    uint32_t sibling = 0; /* its place among its parent's children */
    Kind kind = Kind::Library;
    std::string key;   /* what tells it apart from its siblings */
    std::string label; /* its step in a path, when not its key (a table's) */
    uint32_t present;  /* its set: the corners that have it */
    std::vector<uint32_t> children; /* in the order first seen */
    std::vector<Fact> facts;
    int32_t spread = -1; /* its spread, for a spread property */
};

/* Where a group comes first: the lowest corner that has it and its place
 * in that corner's summary, which orders the reports. */
struct First {
    size_t corner = SIZE_MAX;
    size_t rank = 0;
};

/* A report with what orders it: its group, its phase (the corner's own
 * findings, then differences across corners, then the order), the
 * corner, and the order it was made in. */
struct Keyed {
    uint32_t node;
    int phase;
    size_t corner;
    size_t seq;
    Report report;
};

/* The grid of one delay or transition table of a ranked corner. */
struct TableGrid {
    uint32_t node;
    int line;
    std::string variables;
    Grid grid;
};

enum class Rank { Waiting, Ready, Failed, Dropped };

constexpr uint32_t kNone = UINT32_MAX;

/* What one G, T or F record of a cell did when its corner was taken: a
 * corner whose cell has the same records (the same hash) is taken by doing
 * the same again, without reading the records' fields. */
struct Step {
    char type;                 /* 'G', 'T' or 'F' */
    uint32_t node;             /* the group it is, or whose property it gives */
    uint32_t fact = kNone;     /* the property's fact (a T's shape), kNone for none */
    uint32_t variant = 0;      /* the set of the value it gives */
    int32_t delta = 0;         /* its line, from the cell's */
    double number = NAN;       /* the value of a spread property */
};

/* The steps of one cell, with the hash of its records. */
struct CellCopy {
    uint64_t hash;
    std::vector<Step> steps;
};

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

struct Comparison::State {
    std::vector<Corner> corners;
    std::vector<size_t> order;
    double tolerance;
    std::vector<Node> nodes;
    std::vector<First> firsts;       /* of each node */
    SetTable sets;
    std::vector<Lines> group_lines;  /* per corner, by node */
    std::vector<Lines> fact_lines;   /* per corner, by fact */
    std::vector<Spread> spreads;     /* of the nodes with a spread property */
    std::unordered_map<uint32_t, CellCopy> copies; /* by cell node */
    struct Parse;
    struct Pending;
    std::deque<std::unique_ptr<Pending>> pending; /* summaries taken, not yet merged */
    uint32_t facts = 0;              /* made so far */
    std::unordered_map<std::string, uint32_t> index; /* "parent\x1fkey" -> node */
    std::vector<Keyed> reports;
    size_t seq = 0;
    /* the order check, by place in the order */
    std::vector<int> place;          /* of each corner, -1 when not ranked */
    std::vector<Rank> rank;
    std::vector<bool> right_done;    /* compared with the next ranked corner */
    std::vector<std::vector<TableGrid>> grids;

    State(std::vector<std::string> files, std::vector<size_t> o, double tol)
        : order(std::move(o)), tolerance(tol), sets(files.size())
    {
        for (std::string &f : files) {
            Corner c;
            c.file = std::move(f);
            corners.push_back(std::move(c));
        }
        Node library;
        library.present = sets.make();
        nodes.push_back(std::move(library));
        firsts.emplace_back();
        group_lines.resize(corners.size());
        fact_lines.resize(corners.size());
        place.assign(corners.size(), -1);
        for (size_t p = 0; p < order.size(); p++)
            place[order[p]] = (int)p;
        rank.assign(order.size(), Rank::Waiting);
        right_done.assign(order.size(), false);
        grids.resize(order.size());
    }

    /* The path of node n below the library ("" for the library). */
    std::string path(uint32_t n) const
    {
        if (n == 0)
            return "";
        const Node &node = nodes[n];
        const std::string &step = node.label.empty() ? node.key : node.label;
        std::string up = path(node.parent);
        return up.empty() ? step : up + "/" + step;
    }

    /* A group of a summary at one depth: its node, and where the next
     * child of it is expected among the children the node has. */
    struct Level {
        uint32_t node;
        uint32_t next;
    };

    /* The node of key below the node of level, made when new. Corners
     * list their groups in much the same order, so the child expected
     * next is tried first and the index only when it is not the one. */
    uint32_t child(Level &level, std::string_view key, Kind kind, std::string_view label)
    {
        const std::vector<uint32_t> &known = nodes[level.node].children;
        if (level.next < known.size() && nodes[known[level.next]].key == key)
            return known[level.next++];
        std::string k = std::to_string(level.node);
        k.push_back('\x1f');
        k.append(key);
        auto [it, added] = index.emplace(std::move(k), (uint32_t)nodes.size());
        if (!added) {
            level.next = nodes[it->second].sibling + 1;
            return it->second;
        }
        Node n;
        n.parent = level.node;
        n.sibling = (uint32_t)nodes[level.node].children.size();
        n.kind = kind;
        n.key = std::string(key);
        if (label != key)
            n.label = std::string(label);
        n.present = sets.make();
        nodes.push_back(std::move(n));
        firsts.emplace_back();
        nodes[level.node].children.push_back(it->second);
        level.next = (uint32_t)nodes[level.node].children.size();
        return it->second;
    }

    /* Adds a report of corner c about node n. */
    void add(uint32_t n, int phase, size_t c, Report r)
    {
        if (r.file.empty())
            r.file = corners[c].file;
        reports.push_back({n, phase, c, seq++, std::move(r)});
    }

    /* A report of one of the command's rules. */
    static Report made(const char *rule, int line, std::string path, std::string text)
    {
        const Rule *def = find_rule(rule);
        Report r;
        r.rule = rule;
        r.severity = def ? def->severity : Severity::Error;
        r.counted = def ? def->counted : true;
        r.code = KO4DR_SEMANTIC_ERROR;
        r.line = line;
        r.path = std::move(path);
        r.text = std::move(text);
        return r;
    }

    /* "a.lib", "a.lib and b.lib", "a.lib, b.lib and 5 others". */
    std::string corner_list(const CornerSet &set) const
    {
        std::vector<size_t> all = set.list();
        std::string s;
        const size_t shown = all.size() <= 3 ? all.size() : 2;
        for (size_t i = 0; i < shown; i++)
            s.append(i == 0 ? "" : i + 1 == all.size() ? " and " : ", ").append(corners[all[i]].file);
        if (shown < all.size())
            s.append(" and ").append(std::to_string(all.size() - shown)).append(" others");
        return s;
    }

    void fact(uint32_t n, size_t c, std::string_view name, std::string_view value, int line,
              Step *step);
    void spread(uint32_t n, size_t c, double v, int line);
    void record(Parse &at, std::string_view line);
    void other(Parse &at);
    bool replay(Parse &at, const CellCopy &copy);
    /* Merges records of p while budget lasts (one each); true when p is
     * all merged, its corner then ranked for the order. */
    bool merge(Pending &p, size_t &budget);
    /* The grid of a V record about table node n of corner c. */
    TableGrid grid_record(uint32_t n, size_t c, const std::vector<std::string_view> &f);
    void ranked(size_t c);
    void sweep();
    void compare_pair(size_t p, size_t q);
    void presence(uint32_t n);
    void compare_fact(uint32_t n, const Fact &f);
    void compare_spread(uint32_t n);
};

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

/* Where the merge of one summary stands. */
struct Comparison::State::Parse {
    size_t c;                          /* the corner */
    std::string_view rest;             /* the records not yet taken */
    std::vector<std::string_view> f;   /* the fields of the record at hand */
    std::deque<std::string> scratch;   /* its unescaped fields */
    std::vector<Level> stack{{0, 0}};  /* the group at each depth */
    uint32_t current = 0;              /* the last group */
    int cell_line = 0;                 /* the line of the cell at hand, 0 outside cells */
    size_t rank = 0;                   /* groups so far */
    Report *last = nullptr;            /* the last report, for its M records */
    bool reported = false;             /* the summary holds a report */
    std::vector<Step> *steps = nullptr; /* where the steps of the cell at hand go */
};

/* A summary taken, and how far its merge has come. */
struct Comparison::State::Pending {
    std::string text;
    Parse at;
};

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

void Comparison::State::ranked(size_t c)
{
    if (place[c] < 0)
        return;
    size_t p = (size_t)place[c];
    rank[p] = corners[c].read ? Rank::Ready : Rank::Failed;
    std::sort(grids[p].begin(), grids[p].end(),
              [](const TableGrid &a, const TableGrid &b) { return a.node < b.node; });
    sweep();
}

void Comparison::State::sweep()
{
    const size_t k = order.size();
    /* compare each ranked corner with the next one read, once both are here */
    for (size_t p = 0; p < k; p++) {
        if (rank[p] != Rank::Ready || right_done[p])
            continue;
        size_t q = p + 1;
        while (q < k && rank[q] == Rank::Failed)
            q++;
        if (q == k) {
            right_done[p] = true;
        } else if (rank[q] == Rank::Ready) {
            compare_pair(p, q);
            right_done[p] = true;
        }
    }
    /* drop the grids of a corner compared on both sides */
    for (size_t p = 0; p < k; p++) {
        if (rank[p] != Rank::Ready || !right_done[p])
            continue;
        size_t r = p;
        while (r > 0 && rank[r - 1] == Rank::Failed)
            r--;
        bool left_done = r == 0 || ((rank[r - 1] == Rank::Ready || rank[r - 1] == Rank::Dropped) &&
                                    right_done[r - 1]);
        if (left_done) {
            std::vector<TableGrid>().swap(grids[p]);
            rank[p] = Rank::Dropped;
        }
    }
}

void Comparison::State::compare_pair(size_t p, size_t q)
{
    const size_t slow = order[p], fast = order[q];
    const std::vector<TableGrid> &a = grids[p], &b = grids[q];
    size_t j = 0;
    for (const TableGrid &x : a) {
        while (j < b.size() && b[j].node < x.node)
            j++;
        if (j == b.size())
            break;
        const TableGrid &y = b[j];
        OrderGap gap;
        if (y.node != x.node || x.variables != y.variables ||
            !compare_order(x.grid, y.grid, tolerance, gap) || gap.above == 0)
            continue;
        std::string where = path(x.node);
        std::string text = where + ": " + std::to_string(gap.above) + " of " +
                           std::to_string(gap.compared) + " entries are slower here than in " +
                           corners[slow].file + ", which --order puts before this corner; the most at " +
                           index_text(x.grid, gap.worst) + ": " +
                           (gap.interpolated ? computed(gap.fast) : number_text(gap.fast)) +
                           " here, " + number_text(gap.slow) + " there";
        if (gap.interpolated)
            text += " (the axes differ: compared at the breakpoints of " + corners[slow].file + ")";
        Report r = made("kit-order", y.line, where, std::move(text));
        r.file = corners[fast].file;
        r.related_file = corners[slow].file;
        r.related_line = x.line;
        r.more.push_back(corners[fast].file + ": " + conditions_text(corners[fast]));
        r.more.push_back(corners[slow].file + ": " + conditions_text(corners[slow]));
        add(x.node, 2, (size_t)p, std::move(r));
    }
}

void Comparison::State::presence(uint32_t n)
{
    const Node &node = nodes[n];
    const CornerSet present = sets.get(node.present);
    CornerSet absent = sets.get(nodes[node.parent].present).minus(present);
    if (absent.empty())
        return;
    const size_t have = present.count(), lack = absent.count();
    const bool present_is_usual = have > lack || (have == lack && present.first() < absent.first());
    const char *rule = presence_rule(node.kind);
    const std::string where = path(n);
    if (present_is_usual) {
        for (size_t c : absent.list())
            add(n, 1, c, made(rule, group_lines[c].get(node.parent), where,
                              where + " is missing here, present in " + corner_list(present)));
        return;
    }
    for (size_t c : present.list())
        add(n, 1, c, made(rule, group_lines[c].get(n), where,
                          where + " is here but missing in " + corner_list(absent)));
}

void Comparison::State::compare_fact(uint32_t n, const Fact &f)
{
    const Node &node = nodes[n];
    const Property &p = *f.property;
    std::vector<CornerSet> of; /* the corners of each variant */
    CornerSet given(corners.size());
    for (const Variant &v : f.variants) {
        of.push_back(sets.get(v.corners));
        given.add(of.back());
    }
    CornerSet absent =
        p.absence_differs ? sets.get(node.present).minus(given) : CornerSet(corners.size());
    if (f.variants.size() + (absent.empty() ? 0 : 1) < 2)
        return;
    /* the usual value: given by the most corners, the first corner's on a tie;
     * index variants.size() stands for "not given" */
    auto corners_of = [&](size_t i) -> const CornerSet & {
        return i < f.variants.size() ? of[i] : absent;
    };
    const size_t choices = f.variants.size() + (absent.empty() ? 0 : 1);
    size_t usual = 0;
    for (size_t i = 1; i < choices; i++) {
        size_t a = corners_of(i).count(), b = corners_of(usual).count();
        if (a > b || (a == b && corners_of(i).first() < corners_of(usual).first()))
            usual = i;
    }
    auto shown = [&](size_t i) {
        const std::string &v = f.variants[i].value;
        return p.compare == Compare::Number ? v : "\"" + v + "\"";
    };
    const std::string where = path(n);
    const std::string head = (where.empty() ? "" : where + ": ") + p.name + " is ";
    const std::string there = usual < f.variants.size()
                                  ? shown(usual) + " in " + corner_list(corners_of(usual))
                                  : "not given in " + corner_list(absent);
    for (size_t i = 0; i < choices; i++) {
        if (i == usual)
            continue;
        for (size_t c : corners_of(i).list()) {
            bool given_here = i < f.variants.size();
            int line = given_here ? fact_lines[c].get(f.id) : group_lines[c].get(n);
            std::string text = head + (given_here ? shown(i) : "not given") + " here, " + there;
            add(n, 1, c, made(p.rule, line, where, std::move(text)));
        }
    }
}

void Comparison::State::compare_spread(uint32_t n)
{
    const Node &node = nodes[n];
    if (node.spread < 0)
        return;
    const Spread &s = spreads[(size_t)node.spread];
    if (!(s.high > 0) || !(s.high > kCapacitanceSpread * s.low))
        return;
    /* the odd one: the end farther from the geometric mean of the others */
    bool low_is_odd = true;
    if (s.low > 0 && s.positive > 0) {
        double mean = s.log_sum / (double)s.positive;
        low_is_odd = mean - std::log(s.low) > std::log(s.high) - mean;
    }
    const std::string where = path(n);
    const std::string factor = number_text(kCapacitanceSpread);
    std::string text = where + ": capacitance is " +
                       number_text(low_is_odd ? s.low : s.high) + " here, " +
                       (low_is_odd ? "less than 1/" + factor + " of " : "more than " + factor + " times ") +
                       number_text(low_is_odd ? s.high : s.low) + " in " +
                       corners[low_is_odd ? s.high_corner : s.low_corner].file;
    add(n, 1, low_is_odd ? s.low_corner : s.high_corner,
        made("kit-capacitance", low_is_odd ? s.low_line : s.high_line, where, std::move(text)));
}

Comparison::Comparison(std::vector<std::string> files, std::vector<size_t> order, double tolerance)
    : state_(std::make_unique<State>(std::move(files), std::move(order), tolerance))
{
}

Comparison::~Comparison() = default;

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

void Comparison::lost(size_t c, const std::string &why)
{
    Corner &corner = state_->corners[c];
    corner.read = false;
    corner.reason = why;
    Report r;
    r.severity = Severity::Error;
    r.counted = true;
    r.code = KO4DR_INTERNAL_SYSTEM_ERROR;
    r.text = "the corner was not read: " + why;
    state_->add(0, 0, c, std::move(r));
    state_->ranked(c);
}

std::vector<Report> Comparison::finish()
{
    State &s = *state_;
    while (advance(SIZE_MAX)) {
    }
    s.sweep();
    for (uint32_t n = 0; n < s.nodes.size(); n++) {
        if (n > 0)
            s.presence(n);
        for (const Fact &f : s.nodes[n].facts)
            s.compare_fact(n, f);
        s.compare_spread(n);
    }
    std::stable_sort(s.reports.begin(), s.reports.end(), [&s](const Keyed &a, const Keyed &b) {
        const First &x = s.firsts[a.node], &y = s.firsts[b.node];
        if (a.node != b.node) {
            if (a.node == 0 || b.node == 0)
                return a.node == 0;
            if (x.corner != y.corner)
                return x.corner < y.corner;
            return x.rank < y.rank;
        }
        if (a.phase != b.phase)
            return a.phase < b.phase;
        return a.corner != b.corner ? a.corner < b.corner : a.seq < b.seq;
    });
    std::vector<Report> out;
    out.reserve(s.reports.size());
    for (Keyed &k : s.reports)
        out.push_back(std::move(k.report));
    s.reports.clear();
    return out;
}

const std::vector<Corner> &Comparison::corners() const { return state_->corners; }

} // namespace cli::kit
