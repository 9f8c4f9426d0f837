/* Comparing the corners merged: groups some corners lack, properties on
 * which they differ, and the order of the ranked corners, table by table. */
#include "kit_compare.h"

#include <algorithm>
#include <cmath>

#include "kit_state.h"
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
