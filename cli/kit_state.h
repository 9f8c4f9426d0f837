/* The state of a comparison of corners (kit_compare.h): the tree of groups
 * merged from the corners' summaries, with the corners that have each group
 * and the values each gives its properties, kept in arrays apart from the
 * records so that taking in a corner writes few pages; and where the merge
 * of each summary stands. Shared by the merge (kit_merge.cpp) and the
 * comparisons (kit_compare.cpp). */
#ifndef DRAVIK_CLI_KIT_STATE_H
#define DRAVIK_CLI_KIT_STATE_H

#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kit_compare.h"
#include "kit_rules.h"
#include "kit_tables.h"

namespace cli::kit {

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

} // namespace cli::kit

#endif
