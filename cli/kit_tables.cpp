/* Table shape within a corner and table order across corners. */
#include "kit_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "output.h"

namespace cli::kit {

void grid_of(const dravik_value_data &data, Grid &g)
{
    const size_t dims = data.dim_count > 0 ? (size_t)data.dim_count : 0;
    g.sizes.resize(dims);
    g.axes.resize(dims);
    size_t count = 1;
    for (size_t k = 0; k < dims; k++) {
        int32_t size = data.dim_sizes ? data.dim_sizes[k] : 0;
        g.sizes[k] = size;
        const double *axis = data.index_values && size > 0 ? data.index_values[k] : nullptr;
        if (axis)
            g.axes[k].assign(axis, axis + size);
        else
            g.axes[k].clear();
        count *= (size_t)std::max(size, 0);
    }
    if (data.entries)
        g.entries.assign(data.entries, data.entries + count);
    else
        g.entries.clear();
}

bool well_formed(const Grid &grid)
{
    if (grid.axes.size() != grid.sizes.size())
        return false;
    size_t count = 1;
    for (size_t k = 0; k < grid.sizes.size(); k++) {
        if (grid.sizes[k] < 1 || grid.axes[k].size() != (size_t)grid.sizes[k])
            return false;
        count *= (size_t)grid.sizes[k];
    }
    return grid.entries.size() == count;
}

namespace {

/* The distance between neighbours along each axis of a well-formed grid. */
std::vector<size_t> strides(const Grid &g)
{
    std::vector<size_t> s(g.sizes.size(), 1);
    for (size_t k = g.sizes.size(); k-- > 1;)
        s[k - 1] = s[k] * (size_t)g.sizes[k];
    return s;
}

/* The index of entry e along axis k. */
size_t index_along(const Grid &g, const std::vector<size_t> &stride, size_t e, size_t k)
{
    return e / stride[k] % (size_t)g.sizes[k];
}

/* The larger magnitude of a and b: what a relative tolerance scales. */
double scale(double a, double b) { return std::max(std::fabs(a), std::fabs(b)); }

/* A number of the table as the reports write it. */
std::string num(double v) { return number_text(v); }


/* A spike found: entry e along axis, its neighbours and the line's value. */
struct Spike {
    size_t e = 0, axis = 0;
    double a = 0, b = 0, line = 0, ratio = 0;
};

/* Calls visit(first, step) for each line of entries along axis k of a
 * well-formed grid: the entries first, first + step, ... (sizes[k] of them). */
template <class Visit>
void each_line(const Grid &g, const std::vector<size_t> &stride, size_t k, Visit visit)
{
    const size_t step = stride[k], block = step * (size_t)g.sizes[k];
    for (size_t outer = 0; outer < g.entries.size(); outer += block)
        for (size_t inner = 0; inner < step; inner++)
            visit(outer + inner, step);
}

/* The spikes of g, the most outstanding first, none next to another that
 * is kept (a spike also makes its neighbours look odd). */
std::vector<Spike> find_spikes(const Grid &g, const std::vector<size_t> &stride, double factor)
{
    std::vector<Spike> found; /* empty, and so not allocated, for a sound table */
    for (size_t k = 0; k < g.sizes.size(); k++) {
        const std::vector<double> &x = g.axes[k];
        const size_t n = (size_t)g.sizes[k];
        each_line(g, stride, k, [&](size_t first, size_t step) {
            for (size_t i = 1; i + 1 < n; i++) { /* an edge: the falls rules judge it */
                const size_t e = first + i * step;
                double a = g.entries[e - step], b = g.entries[e + step], v = g.entries[e];
                if (!(v < std::min(a, b) || v > std::max(a, b)))
                    continue; /* between its neighbours (or not a number): no spike */
                if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(v))
                    continue;
                double t = x[i + 1] != x[i - 1] ? (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]) : 0.5;
                double line = a + (b - a) * std::clamp(t, 0.0, 1.0);
                if (!(line > 0))
                    continue; /* no ratio to judge by */
                double ratio = v > line ? v / line : v > 0 ? line / v : HUGE_VAL;
                if (ratio > factor)
                    found.push_back({e, k, a, b, line, ratio});
            }
        });
    }
    if (found.empty())
        return found;
    std::stable_sort(found.begin(), found.end(),
                     [](const Spike &x, const Spike &y) { return x.ratio > y.ratio; });
    std::vector<Spike> kept;
    for (const Spike &s : found) {
        bool beside = false; /* the same entry along another axis, or a neighbour */
        for (const Spike &k : kept) {
            beside = beside || s.e == k.e;
            for (size_t axis = 0; axis < g.sizes.size() && !beside; axis++)
                beside = (s.e + stride[axis] == k.e || k.e + stride[axis] == s.e) &&
                         index_along(g, stride, std::max(s.e, k.e), axis) > 0;
        }
        if (!beside)
            kept.push_back(s);
    }
    return kept;
}

/* The steps along the axes of role where the entry falls beyond the
 * tolerance, as one finding of rule (nothing when none falls). */
void find_falls(const Grid &g, const std::vector<size_t> &stride,
                const std::vector<AxisRole> &roles, AxisRole role, const char *rule,
                const char *what, double tolerance, std::vector<Finding> &out)
{
    long steps = 0, falls = 0;
    size_t worst_e = 0, worst_k = 0;
    double worst = -1;
    for (size_t k = 0; k < g.sizes.size() && k < roles.size(); k++) {
        if (roles[k] != role)
            continue;
        const size_t n = (size_t)g.sizes[k];
        each_line(g, stride, k, [&](size_t first, size_t step) {
            for (size_t i = 0; i + 1 < n; i++) {
                const size_t e = first + i * step;
                double a = g.entries[e], b = g.entries[e + step];
                if (std::isnan(a) || std::isnan(b))
                    continue;
                steps++;
                double drop = a - b;
                if (!(drop > tolerance * scale(a, b)))
                    continue;
                falls++;
                double relative = drop / scale(a, b);
                if (relative > worst) {
                    worst = relative;
                    worst_e = e;
                    worst_k = k;
                }
            }
        });
    }
    if (falls == 0)
        return;
    size_t next = worst_e + stride[worst_k];
    std::string text = std::string("falls as the ") + what + " grows (index_" +
                       std::to_string(worst_k + 1) + ") at " + std::to_string(falls) + " of " +
                       std::to_string(steps) + (steps == 1 ? " step" : " steps") +
                       ", the most from " + index_text(g, worst_e) + " to " + index_text(g, next) +
                       ": " + num(g.entries[worst_e]) + " -> " + num(g.entries[next]);
    out.push_back({rule, std::move(text)});
}

} // namespace

std::string computed(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.5g", v);
    return text;
}

std::string index_text(const Grid &grid, size_t e)
{
    std::vector<size_t> stride = strides(grid);
    std::string s = "[";
    for (size_t k = 0; k < grid.sizes.size(); k++)
        s.append(k ? "," : "").append(std::to_string(index_along(grid, stride, e, k)));
    return s + "]";
}

std::vector<Finding> judge(Grid &grid, const std::vector<AxisRole> &roles, const Judging &judging)
{
    std::vector<Finding> out;
    if (!well_formed(grid))
        return out;
    const std::vector<size_t> stride = strides(grid);

    std::vector<Spike> spikes = find_spikes(grid, stride, judging.spike);
    if (!spikes.empty()) {
        const Spike &s = spikes[0];
        std::string text = index_text(grid, s.e) + " = " + num(grid.entries[s.e]) +
                           " stands out from its neighbours along index_" +
                           std::to_string(s.axis + 1) + " (" + num(s.a) + " and " + num(s.b) +
                           ", the line through them " + computed(s.line) + " there) by more than " +
                           num(judging.spike) + " times";
        if (spikes.size() > 1)
            text += "; " + std::to_string(spikes.size()) + " entries stand out, this one most";
        out.push_back({"kit-table-spike", std::move(text)});
        for (const Spike &k : spikes)
            grid.entries[k.e] = NAN; /* judged: left out of what follows */
    }

    long negative = 0;
    size_t lowest = 0;
    for (size_t e = 0; e < grid.entries.size(); e++)
        if (grid.entries[e] < 0 && (negative++ == 0 || grid.entries[e] < grid.entries[lowest]))
            lowest = e;
    if (negative > 0)
        out.push_back({"kit-table-negative",
                       (negative == 1 ? std::string("a negative entry")
                                      : std::to_string(negative) + " negative entries") +
                           ", the lowest at " + index_text(grid, lowest) + ": " +
                           num(grid.entries[lowest])});

    find_falls(grid, stride, roles, AxisRole::Load, "kit-table-falls", "load",
               judging.tolerance, out);
    find_falls(grid, stride, roles, AxisRole::Transition, "kit-table-falls-transition",
               "input transition", judging.tolerance, out);
    return out;
}

namespace {

/* Whether two axes hold the same breakpoints (to a relative 1e-9). */
bool same_axis(const std::vector<double> &a, const std::vector<double> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t j = 0; j < a.size(); j++)
        if (std::fabs(a[j] - b[j]) > 1e-9 * scale(a[j], b[j]))
            return false;
    return true;
}

/* Whether the breakpoints of axis rise strictly. */
bool rises(const std::vector<double> &axis)
{
    for (size_t j = 1; j < axis.size(); j++)
        if (!(axis[j] > axis[j - 1]))
            return false;
    return true;
}

/* The value of g (whose axes rise) at point, interpolated multilinearly;
 * false when the point lies outside g's axes or needs a NaN entry. */
bool interpolate(const Grid &g, const std::vector<size_t> &stride, const std::vector<double> &point,
                 double &value)
{
    const size_t dims = g.sizes.size();
    std::vector<size_t> low(dims);
    std::vector<double> weight(dims); /* of the upper breakpoint */
    for (size_t k = 0; k < dims; k++) {
        const std::vector<double> &x = g.axes[k];
        double slack = 1e-9 * std::max(std::fabs(x.front()), std::fabs(x.back()));
        if (point[k] < x.front() - slack || point[k] > x.back() + slack)
            return false;
        if (x.size() == 1) {
            low[k] = 0;
            weight[k] = 0;
            continue;
        }
        size_t j = (size_t)(std::upper_bound(x.begin(), x.end(), point[k]) - x.begin());
        j = std::clamp<size_t>(j, 1, x.size() - 1) - 1;
        low[k] = j;
        weight[k] = std::clamp((point[k] - x[j]) / (x[j + 1] - x[j]), 0.0, 1.0);
    }
    double sum = 0;
    for (size_t corner = 0; corner < ((size_t)1 << dims); corner++) {
        double w = 1;
        size_t e = 0;
        for (size_t k = 0; k < dims; k++) {
            bool up = corner >> k & 1;
            w *= up ? weight[k] : 1 - weight[k];
            e += (low[k] + (up ? 1 : 0)) * stride[k];
        }
        if (w == 0)
            continue;
        if (e >= g.entries.size() || std::isnan(g.entries[e]))
            return false;
        sum += w * g.entries[e];
    }
    value = sum;
    return true;
}

} // namespace

bool compare_order(const Grid &slow, const Grid &fast, double tolerance, OrderGap &gap)
{
    if (slow.sizes.size() != fast.sizes.size() || !well_formed(slow) || !well_formed(fast))
        return false;
    bool same = true;
    for (size_t k = 0; k < slow.sizes.size() && same; k++)
        same = same_axis(slow.axes[k], fast.axes[k]);
    if (!same)
        for (const std::vector<double> &axis : fast.axes)
            if (!rises(axis))
                return false;
    OrderGap g;
    g.interpolated = !same;
    const std::vector<size_t> slow_stride = strides(slow), fast_stride = strides(fast);
    std::vector<double> point(slow.sizes.size());
    double worst = -1;
    for (size_t e = 0; e < slow.entries.size(); e++) {
        double a = slow.entries[e], b = 0;
        if (std::isnan(a))
            continue;
        if (same) {
            b = fast.entries[e];
        } else {
            for (size_t k = 0; k < point.size(); k++)
                point[k] = slow.axes[k][index_along(slow, slow_stride, e, k)];
            if (!interpolate(fast, fast_stride, point, b))
                continue;
        }
        if (std::isnan(b))
            continue;
        g.compared++;
        double excess = b - a;
        if (!(excess > tolerance * scale(a, b)))
            continue;
        g.above++;
        double relative = excess / scale(a, b);
        if (relative > worst) {
            worst = relative;
            g.worst = e;
            g.slow = a;
            g.fast = b;
        }
    }
    gap = g;
    return true;
}

} // namespace cli::kit
