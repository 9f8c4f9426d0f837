#!/usr/bin/env python3
"""Writes a realistic, deterministic Dravik cell library for the benchmark
and the generated-library tests.

The library holds what production libraries hold: header attributes and
units, operating conditions, wire loads, lookup-table and power templates
(two- and three-axis, and a one-axis power template for input pins), a bus
type, combinational cells of several functions and drive strengths, flip-flops
with clear and preset, latches, a register with buses and one with bundles,
a three-state buffer, timing arcs with delay and transition tables,
constraint arcs, internal power, leakage power per input state, two
`define`d cell attributes, comments, and with --ccs output-current vectors on
every delay arc. The same options always give the same bytes.

The output is meant to read without a message and to check clean; the tests
in tests/writer/ hold it to that.

Examples:
  make_library.py --size 100 -o big.lib             # about 100 MB
  make_library.py --cells 40 --ccs 4 -o small.lib   # 40 cells, 4 vectors per group
"""

import argparse
import math
import os
import random
import sys

MEGABYTE = 1000 * 1000

VDD = 1.1  # nominal supply, volts; also the voltage of the default conditions

# Combinational cell kinds: name, inputs, output, function, timing sense per
# input, relative stack delay, relative input capacitance, relative area.
COMBINATIONAL = [
    ("INV", ["A"], "ZN", "!A", {}, 1.0, 1.0, 1.0),
    ("BUF", ["A"], "Z", "A", {}, 1.6, 0.8, 1.3),
    ("NAND2", ["A1", "A2"], "ZN", "!(A1 & A2)", {}, 1.3, 1.1, 1.4),
    ("NAND3", ["A1", "A2", "A3"], "ZN", "!(A1 & A2 & A3)", {}, 1.6, 1.2, 1.8),
    ("NOR2", ["A1", "A2"], "ZN", "!(A1 | A2)", {}, 1.5, 1.2, 1.4),
    ("NOR3", ["A1", "A2", "A3"], "ZN", "!(A1 | A2 | A3)", {}, 2.0, 1.4, 1.8),
    ("AND2", ["A1", "A2"], "Z", "(A1 & A2)", {}, 1.9, 0.9, 1.7),
    ("OR2", ["A1", "A2"], "Z", "(A1 | A2)", {}, 2.1, 0.9, 1.7),
    ("XOR2", ["A", "B"], "Z", "(A ^ B)", {"A": "non_unate", "B": "non_unate"}, 2.3, 1.8, 2.4),
    ("XNOR2", ["A", "B"], "ZN", "!(A ^ B)", {"A": "non_unate", "B": "non_unate"}, 2.3, 1.8, 2.4),
    ("AOI21", ["A1", "A2", "B"], "ZN", "!((A1 & A2) | B)", {}, 1.7, 1.2, 1.8),
    ("OAI21", ["A1", "A2", "B"], "ZN", "!((A1 | A2) & B)", {}, 1.7, 1.2, 1.8),
    ("MUX2", ["I0", "I1", "S"], "Z", "((I0 & !S) | (I1 & S))", {"S": "non_unate"}, 2.4, 1.0, 2.6),
]

# Sequential and other special kinds, each with the drive strengths it comes in.
SPECIAL = [("DFF", (1, 2)), ("DFFR", (1, 2)), ("DFFS", (1,)), ("DFFRS", (1, 2)),
           ("DLH", (1,)), ("DLHR", (1,)), ("REG4", (1,)), ("REGB4", (1,)), ("TBUF", (1, 4))]

DRIVES = (1, 2, 4, 8)
FULL_GRID = object()  # --ccs without a number
VT_CLASSES = ("svt", "lvt", "hvt")


def geometric(lo, hi, n):
    """n values from lo to hi, each a constant factor above the one before."""
    if n == 1:
        return [lo]
    r = (hi / lo) ** (1.0 / (n - 1))
    return [lo * r ** k for k in range(n)]


def rounded(values, digits=4):
    """The values as they read back from their written form."""
    return [float("%.*g" % (digits, v)) for v in values]


def spread(axis, k):
    """k values over the range of axis: k of its breakpoints, evenly spaced,
    when it has enough, else a geometric series between its ends."""
    if k == 1:
        return [axis[len(axis) // 2]]
    if k <= len(axis):
        return [axis[round(i * (len(axis) - 1) / (k - 1))] for i in range(k)]
    return rounded(geometric(axis[0], axis[-1], k))


def grid_shape(n):
    """Rows and columns of a grid of n cells, as square as n allows."""
    rows = int(math.isqrt(n))
    while n % rows:
        rows -= 1
    return rows, n // rows


def numbers(values, digits):
    """Numbers joined by ", ", each with exactly `digits` significant digits."""
    return ", ".join(["%#.*g" % (digits, v) for v in values])


class Library:
    """The text of one library, written cell by cell to a stream."""

    def __init__(self, args, out):
        self.args = args
        self.out = out
        self.written = 0
        self.rng = random.Random(args.seed)
        n = args.table
        self.n3 = max(2, (n + 1) // 2)  # breakpoints of third axes
        self.trans = rounded(geometric(0.005, 1.2, n))
        self.loads = rounded(geometric(0.0004, 0.25, n))
        self.loads3 = rounded(geometric(0.0005, 0.1, self.n3))
        self.delay_t = "delay_template_%dx%d" % (n, n)
        self.delay3_t = "delay_template_%dx%dx%d" % (n, n, self.n3)
        self.constraint_t = "constraint_template_%dx%d" % (n, n)
        self.power_t = "power_template_%dx%d" % (n, n)
        self.power3_t = "power_template_%dx%dx%d" % (n, n, self.n3)
        self.passive_t = "passive_power_template_%d" % n
        self.ccs_t = "ccs_template"
        self.kinds = self.catalog()
        if args.ccs:
            rows, self.ccs_cols = grid_shape(args.ccs)
            self.ccs_trans = spread(self.trans, rows)
            # Sample times in units of the pulse's peak time: from well
            # before the peak to its tail, so the peak is never the first.
            self.ccs_shape = geometric(0.15, 4.5, args.samples)

    def emit(self, text):
        self.out.write(text)
        self.written += len(text)

    def noise(self, width=0.01):
        """A factor near 1, uniform over a band of the given width."""
        return 1.0 + width * (self.rng.random() - 0.5)

    # -- library header ------------------------------------------------

    def header(self):
        a = self.args
        def ax(values):
            return numbers(values, 4)

        opts = "--table %d --seed %d%s%s" % (
            a.table, a.seed, " --ccs %d --samples %d" % (a.ccs, a.samples) if a.ccs else "",
            " --cells %d" % a.cells if a.cells is not None else " --size %g" % a.size)
        lines = [
            "/* Synthetic cell library written by bench/make_library.py (%s).\n" % opts,
            "   Electrical values are plausible, not measured. */\n",
            "library (%s) {\n" % a.name,
            "  /* General attributes */\n",
            "  technology (cmos);\n",
            "  delay_model : table_lookup;\n",
            "  date : \"2026-01-15\";\n",
            "  revision : \"2.3\";\n",
            "  comment : \"Typical corner; synthetic values for benchmarks and tests\";\n",
            "  library_features (report_delay_calculation);\n",
            "  /* Units */\n",
            "  time_unit : \"1ns\";\n",
            "  voltage_unit : \"1V\";\n",
            "  current_unit : \"1mA\";\n",
            "  pulling_resistance_unit : \"1kohm\";\n",
            "  leakage_power_unit : \"1nW\";\n",
            "  capacitive_load_unit (1, pf);\n",
            "  /* Thresholds and defaults */\n",
            "  input_threshold_pct_rise : 50;\n",
            "  input_threshold_pct_fall : 50;\n",
            "  output_threshold_pct_rise : 50;\n",
            "  output_threshold_pct_fall : 50;\n",
            "  slew_lower_threshold_pct_rise : 30;\n",
            "  slew_upper_threshold_pct_rise : 70;\n",
            "  slew_lower_threshold_pct_fall : 30;\n",
            "  slew_upper_threshold_pct_fall : 70;\n",
            "  slew_derate_from_library : 0.5;\n",
            "  nom_process : 1.0;\n",
            "  nom_temperature : 25.0;\n",
            "  nom_voltage : %.2f;\n" % VDD,
            "  default_cell_leakage_power : 0.1;\n",
            "  default_fanout_load : 1.0;\n",
            "  default_inout_pin_cap : 0.002;\n",
            "  default_input_pin_cap : 0.002;\n",
            "  default_output_pin_cap : 0.0;\n",
            "  default_max_transition : %s;\n" % ax([self.trans[-1]]),
            "  default_wire_load_mode : top;\n",
            "  in_place_swap_mode : match_footprint;\n",
            "  voltage_map (VDD, %.2f);\n" % VDD,
            "  voltage_map (VSS, 0.0);\n",
            "  define (drive_strength, cell, integer);\n",
            "  define (vt_class, cell, string);\n",
            "\n",
            "  operating_conditions (tt_1p10v_25c) {\n",
            "    process : 1.0;\n",
            "    temperature : 25.0;\n",
            "    voltage : %.2f;\n" % VDD,
            "    tree_type : balanced_tree;\n",
            "  }\n",
            "  operating_conditions (ss_0p99v_125c) {\n",
            "    process : 1.2;\n",
            "    temperature : 125.0;\n",
            "    voltage : 0.99;\n",
            "    tree_type : worst_case_tree;\n",
            "  }\n",
            "  default_operating_conditions : tt_1p10v_25c;\n",
            "\n",
            "  /* Wire loads, selected by design area */\n",
        ]
        for name, cap, res, slope in (("0K_hvratio_1_1", 1.774e-4, 3.571e-3, 5.0),
                                      ("5K_hvratio_1_1", 1.851e-4, 3.726e-3, 6.229)):
            lines.append("  wire_load (\"%s\") {\n" % name)
            lines.append("    capacitance : %.4g;\n    resistance : %.4g;\n    slope : %.4g;\n"
                         % (cap, res, slope))
            for fanout in range(1, 6):
                lines.append("    fanout_length (%d, %.5g);\n" % (fanout, slope * fanout * 0.8731))
            lines.append("  }\n")
        lines += [
            "  wire_load_selection (area_selection) {\n",
            "    wire_load_from_area (0, 5000, \"0K_hvratio_1_1\");\n",
            "    wire_load_from_area (5000, 50000, \"5K_hvratio_1_1\");\n",
            "  }\n",
            "  default_wire_load : \"0K_hvratio_1_1\";\n",
            "  default_wire_load_selection : area_selection;\n",
            "\n",
            "  /* Table templates */\n",
            "  lu_table_template (%s) {\n" % self.delay_t,
            "    variable_1 : input_net_transition;\n",
            "    variable_2 : total_output_net_capacitance;\n",
            "    index_1 (\"%s\");\n" % ax(self.trans),
            "    index_2 (\"%s\");\n" % ax(self.loads),
            "  }\n",
            "  /* Delay of an output that also depends on the load of its twin */\n",
            "  lu_table_template (%s) {\n" % self.delay3_t,
            "    variable_1 : input_net_transition;\n",
            "    variable_2 : total_output_net_capacitance;\n",
            "    variable_3 : related_out_total_output_net_capacitance;\n",
            "    index_1 (\"%s\");\n" % ax(self.trans),
            "    index_2 (\"%s\");\n" % ax(self.loads),
            "    index_3 (\"%s\");\n" % ax(self.loads3),
            "  }\n",
            "  lu_table_template (%s) {\n" % self.constraint_t,
            "    variable_1 : constrained_pin_transition;\n",
            "    variable_2 : related_pin_transition;\n",
            "    index_1 (\"%s\");\n" % ax(self.trans),
            "    index_2 (\"%s\");\n" % ax(self.trans),
            "  }\n",
            "  power_lut_template (%s) {\n" % self.power_t,
            "    variable_1 : input_transition_time;\n",
            "    variable_2 : total_output_net_capacitance;\n",
            "    index_1 (\"%s\");\n" % ax(self.trans),
            "    index_2 (\"%s\");\n" % ax(self.loads),
            "  }\n",
            "  power_lut_template (%s) {\n" % self.power3_t,
            "    variable_1 : input_transition_time;\n",
            "    variable_2 : total_output_net_capacitance;\n",
            "    variable_3 : equal_or_opposite_output_net_capacitance;\n",
            "    index_1 (\"%s\");\n" % ax(self.trans),
            "    index_2 (\"%s\");\n" % ax(self.loads),
            "    index_3 (\"%s\");\n" % ax(self.loads3),
            "  }\n",
            "  power_lut_template (%s) {\n" % self.passive_t,
            "    variable_1 : input_transition_time;\n",
            "    index_1 (\"%s\");\n" % ax(self.trans),
            "  }\n",
        ]
        if a.ccs:
            lines += [
                "  /* Output-current waveforms: each vector states its own axes */\n",
                "  output_current_template (%s) {\n" % self.ccs_t,
                "    variable_1 : input_net_transition;\n",
                "    variable_2 : total_output_net_capacitance;\n",
                "    variable_3 : time;\n",
                "  }\n",
            ]
        lines += [
            "  type (bus4) {\n",
            "    base_type : array;\n",
            "    data_type : bit;\n",
            "    bit_width : 4;\n",
            "    bit_from : 3;\n",
            "    bit_to : 0;\n",
            "    downto : true;\n",
            "  }\n",
        ]
        self.emit("".join(lines))

    def footer(self):
        self.emit("}\n")

    # -- tables --------------------------------------------------------

    def table(self, ind, kind, template, rows, digits, own_index=()):
        """A table group: its own index attributes, then one string per row."""
        parts = ["%s%s (%s) {\n" % (ind, kind, template)]
        for name, axis in own_index:
            parts.append("%s  %s (\"%s\");\n" % (ind, name, numbers(axis, 4)))
        fmt = ", ".join(["%#." + str(digits) + "g"] * len(rows[0]))
        sep = "\", \\\n%s          \"" % ind
        parts.append("%s  values (\"%s\");\n%s}\n"
                     % (ind, sep.join([fmt % tuple(r) for r in rows]), ind))
        return "".join(parts)

    def delay_rows(self, loads, t0, slope, res, related=None):
        """Rows of a delay or transition table: an intrinsic part, a part
        growing with the input transition, the drive resistance times the
        load. One row per transition over the loads, or with `related` one
        row per transition and load over the twin output's loads."""
        rng = self.rng.random
        rows = []
        for tr in self.trans:
            base = t0 + slope * tr
            if related is None:
                rows.append([(base + 0.69 * res * c + 0.05 * math.sqrt(tr * res * c))
                             * (0.995 + 0.01 * rng()) for c in loads])
            else:
                for c in loads:
                    v = base + 0.69 * res * c + 0.05 * math.sqrt(tr * res * c)
                    rows.append([(v + 0.08 * res * c3) * (0.995 + 0.01 * rng())
                                 for c3 in related])
        return rows

    def timing_arc(self, e, ind, related, sense, ttype, res, t0, which=("rise", "fall"),
                   twin=None, loads_index=None):
        """One delay arc: delay and transition tables for each output edge,
        output-current vectors when asked for."""
        p = ["%stiming () {\n" % ind, "%s  related_pin : \"%s\";\n" % (ind, related)]
        if sense:
            p.append("%s  timing_sense : %s;\n" % (ind, sense))
        if ttype:
            p.append("%s  timing_type : %s;\n" % (ind, ttype))
        if twin:
            p.append("%s  related_output_pin : \"%s\";\n" % (ind, twin))
        loads = self.loads if loads_index is None else loads_index
        own = () if loads_index is None else (("index_2", loads_index),)
        template = self.delay3_t if twin else self.delay_t
        related3 = self.loads3 if twin else None
        d = e["digits"]
        for edge in which:
            k = 1.0 if edge == "rise" else 0.86  # falling edges are faster
            p.append(self.table(ind + "  ", "cell_" + edge, template,
                                self.delay_rows(loads, t0 * k, 0.21, res * k, related3), d, own))
            p.append(self.table(ind + "  ", edge + "_transition", template,
                                self.delay_rows(loads, 0.006, 0.09, 2.1 * res * k, related3),
                                d, own))
        if self.args.ccs:
            for edge in which:
                p.append(self.current_vectors(ind + "  ", edge, loads, res, t0, d))
        p.append("%s}\n" % ind)
        return "".join(p)

    def current_vectors(self, ind, edge, loads, res, t0, digits):
        """An output_current_rise or _fall group: one vector per point of a
        grid over input transition and the arc's loads, each the samples of
        a current pulse over time."""
        sign = 1.0 if edge == "rise" else -1.0
        rng = self.rng.random
        p = ["%soutput_current_%s () {\n" % (ind, edge)]
        ind2 = ind + "  "
        for tr in self.ccs_trans:
            ref = 0.5 * tr  # the input crosses its threshold; equal for every load
            for c in spread(loads, self.ccs_cols):
                tp = 0.004 + 0.25 * tr + 0.9 * res * c  # time from the start to the peak
                start = ref + 0.3 * t0
                peak = (c + 0.0015) * VDD / tp  # mA
                times = [start + tp * x for x in self.ccs_shape]
                samples = [sign * peak * x * math.exp(1.0 - x) * (0.998 + 0.004 * rng())
                           for x in self.ccs_shape]
                p.append("%svector (%s) {\n" % (ind2, self.ccs_t))
                p.append("%s  reference_time : %#.5g;\n" % (ind2, ref))
                p.append("%s  index_1 (\"%s\");\n" % (ind2, numbers([tr], 4)))
                p.append("%s  index_2 (\"%s\");\n" % (ind2, numbers([c], 4)))
                p.append("%s  index_3 (\"%s\");\n" % (ind2, numbers(times, 5)))
                p.append("%s  values (\"%s\");\n" % (ind2, numbers(samples, digits)))
                p.append("%s}\n" % ind2)
        p.append("%s}\n" % ind)
        return "".join(p)

    def constraint_arc(self, e, ind, related, ttype, setup, which=("rise", "fall")):
        """A setup, hold, recovery or removal arc: constraint tables over the
        constrained and the related pin's transition."""
        rng = self.rng.random
        p = ["%stiming () {\n" % ind, "%s  related_pin : \"%s\";\n" % (ind, related),
             "%s  timing_type : %s;\n" % (ind, ttype)]
        for edge in which:
            k = 1.0 if edge == "rise" else 1.17
            rows = []
            # Setup grows with the data slew and shrinks with the clock's,
            # hold the other way round; hold and removal are often negative.
            a, b = (0.31, -0.08) if setup > 0 else (-0.12, 0.09)
            for tc in self.trans:
                rows.append([(setup * k + a * tc + b * tr) * (0.995 + 0.01 * rng()) + 1e-4
                             for tr in self.trans])
            p.append(self.table(ind + "  ", edge + "_constraint", self.constraint_t, rows,
                                e["digits"]))
        p.append("%s}\n" % ind)
        return "".join(p)

    def power(self, e, ind, related, energy, twin=None):
        """Internal power of an output for one related input."""
        rng = self.rng.random
        p = ["%sinternal_power () {\n" % ind, "%s  related_pin : \"%s\";\n" % (ind, related)]
        if twin:
            p.append("%s  equal_or_opposite_output : \"%s\";\n" % (ind, twin))
        for edge, k in (("rise", 1.0), ("fall", 0.83)):
            rows = []
            for tr in self.trans:
                if twin:
                    for c in self.loads:
                        rows.append([(energy * k + 0.004 * tr + 0.02 * c + 0.01 * c3)
                                     * (0.99 + 0.02 * rng()) for c3 in self.loads3])
                else:
                    rows.append([(energy * k + 0.004 * tr + 0.02 * c) * (0.99 + 0.02 * rng())
                                 for c in self.loads])
            p.append(self.table(ind + "  ", edge + "_power",
                                self.power3_t if twin else self.power_t, rows, e["digits"]))
        p.append("%s}\n" % ind)
        return "".join(p)

    def passive_power(self, e, ind, energy):
        """Internal power of an input pin, over its own transition."""
        rng = self.rng.random
        p = ["%sinternal_power () {\n" % ind]
        for edge, k in (("rise", 1.0), ("fall", 0.91)):
            row = [(energy * k + 0.0015 * tr) * (0.99 + 0.02 * rng()) for tr in self.trans]
            p.append(self.table(ind + "  ", edge + "_power", self.passive_t, [row], e["digits"]))
        p.append("%s}\n" % ind)
        return "".join(p)

    # -- pins and cells ------------------------------------------------

    def input_pin(self, e, ind, name, cap, clock=False, arcs="", power=True, members=False):
        p = ["%spin (%s) {\n" % (ind, name)]
        if not members:
            p.append("%s  direction : input;\n" % ind)
            p.append("%s  related_power_pin : \"VDD\";\n%s  related_ground_pin : \"VSS\";\n"
                     % (ind, ind))
        c = cap * self.noise(0.04)
        p.append("%s  capacitance : %#.*g;\n" % (ind, e["digits"], c))
        p.append("%s  rise_capacitance : %#.*g;\n" % (ind, e["digits"], c * 1.03))
        p.append("%s  fall_capacitance : %#.*g;\n" % (ind, e["digits"], c * 0.97))
        if clock:
            p.append("%s  clock : true;\n" % ind)
            p.append("%s  min_pulse_width_high : %#.4g;\n" % (ind, 0.045 * self.noise()))
            p.append("%s  min_pulse_width_low : %#.4g;\n" % (ind, 0.052 * self.noise()))
        if power:
            p.append(self.passive_power(e, ind + "  ", 0.0008 * cap / 0.001))
        p.append(arcs)
        p.append("%s}\n" % ind)
        return "".join(p)

    def output_pin(self, e, ind, name, function, body, members=False, extra=""):
        p = ["%spin (%s) {\n" % (ind, name)]
        if not members:
            p.append("%s  direction : output;\n" % ind)
            p.append("%s  related_power_pin : \"VDD\";\n%s  related_ground_pin : \"VSS\";\n"
                     % (ind, ind))
        if function:
            p.append("%s  function : \"%s\";\n" % (ind, function))
        p.append(extra)
        p.append("%s  max_capacitance : %#.4g;\n" % (ind, 0.08 * e["drive"]))
        p.append(body)
        p.append("%s}\n" % ind)
        return "".join(p)

    def leakage(self, e, ind, pins):
        """cell_leakage_power and one leakage_power group per input state."""
        rng = self.rng.random
        base = 0.9 * e["drive"] * e["area_k"]
        states = []
        for bits in range(1 << len(pins)):
            when = " & ".join(("" if bits >> i & 1 else "!") + pin for i, pin in enumerate(pins))
            states.append((when, base * (0.4 + 1.2 * rng())))
        total = sum(v for _, v in states) / len(states)
        p = ["%scell_leakage_power : %#.*g;\n" % (ind, e["digits"], total)]
        for when, value in states:
            p.append("%sleakage_power () {\n%s  related_pg_pin : \"VDD\";\n"
                     "%s  when : \"%s\";\n%s  value : %#.*g;\n%s}\n"
                     % (ind, ind, ind, when, ind, e["digits"], value, ind))
        return "".join(p)

    def cell_head(self, e, footprint, comment):
        ind = "    "
        return "".join([
            "\n  /* %s */\n" % comment,
            "  cell (\"%s\") {\n" % e["name"],
            "%sarea : %#.5g;\n" % (ind, e["area"]),
            "%scell_footprint : \"%s\";\n" % (ind, footprint),
            "%sdrive_strength : %d;\n" % (ind, e["drive"]),
            "%svt_class : \"%s\";\n" % (ind, e["vt"]),
            "%sdont_use : true;\n" % ind if e["drive"] == 8 and e["vt"] == "hvt" else "",
            "%spg_pin (VDD) {\n%s  voltage_name : VDD;\n%s  pg_type : primary_power;\n%s}\n"
            % (ind, ind, ind, ind),
            "%spg_pin (VSS) {\n%s  voltage_name : VSS;\n%s  pg_type : primary_ground;\n%s}\n"
            % (ind, ind, ind, ind),
        ])

    def combinational(self, e, kind):
        name, inputs, out, function, senses, stack, capk, areak = kind
        drive = e["drive"]
        ind = "    "
        e["area_k"] = areak
        e["area"] = 0.532 * areak * (1 + 0.6 * (drive - 1)) * self.noise(0.002)
        res = 3.1 / drive * (1.0 + 0.15 * (len(inputs) - 1))
        t0 = 0.011 * stack
        default_sense = "negative_unate" if function.startswith("!") else "positive_unate"
        loads = None if drive < 4 else rounded([c * drive / 2 for c in self.loads])
        p = [self.cell_head(e, name.lower(), "%s, drive X%d: %s = %s"
                            % (name, drive, out, function))]
        p.append(self.leakage(e, "    ", inputs))
        for i, pin in enumerate(inputs):
            p.append(self.input_pin(e, ind, pin, 0.0011 * capk * drive * (1 + 0.05 * i)))
        body = []
        for i, pin in enumerate(inputs):
            body.append(self.timing_arc(e, ind + "  ", pin, senses.get(pin, default_sense),
                                        "combinational", res, t0 * (1 + 0.07 * i),
                                        loads_index=loads))
        for i, pin in enumerate(inputs):
            body.append(self.power(e, ind + "  ", pin, 0.0021 * drive * stack * (1 + 0.04 * i)))
        limit = "%s  max_transition : %s;\n" % (ind, numbers([self.trans[-1]], 4))
        p.append(self.output_pin(e, ind, out, function, "".join(body), extra=limit))
        p.append("  }\n")
        return "".join(p)

    def flip_flop(self, e, kind):
        """DFF, DFFR (low clear RN), DFFS (low preset SN), DFFRS (both)."""
        drive = e["drive"]
        ind = "    "
        clear = "R" in kind[3:]
        preset = "S" in kind[3:]
        e["area_k"] = 4.2 + clear + preset
        e["area"] = 0.532 * e["area_k"] * (1 + 0.4 * (drive - 1)) * self.noise(0.002)
        res = 2.9 / drive
        t0 = 0.071
        what = {(False, False): "plain", (True, False): "with low-active clear",
                (False, True): "with low-active preset", (True, True): "with clear and preset"}
        p = [self.cell_head(e, kind.lower(), "Rising-edge flip-flop %s, drive X%d"
                            % (what[clear, preset], drive))]
        pins = ["D", "CK"] + (["RN"] if clear else []) + (["SN"] if preset else [])
        p.append(self.leakage(e, ind, pins))
        ff = ["%sff (IQ, IQN) {\n" % ind, "%s  next_state : \"D\";\n" % ind,
              "%s  clocked_on : \"CK\";\n" % ind]
        if clear:
            ff.append("%s  clear : \"!RN\";\n" % ind)
        if preset:
            ff.append("%s  preset : \"!SN\";\n" % ind)
        if clear and preset:
            ff.append("%s  clear_preset_var1 : L;\n%s  clear_preset_var2 : H;\n" % (ind, ind))
        ff.append("%s}\n" % ind)
        p.append("".join(ff))
        i2 = ind + "  "
        d_arcs = (self.constraint_arc(e, i2, "CK", "setup_rising", 0.031)
                  + self.constraint_arc(e, i2, "CK", "hold_rising", -0.012))
        p.append(self.input_pin(e, ind, "D", 0.0009, arcs=d_arcs))
        p.append(self.input_pin(e, ind, "CK", 0.0012, clock=True))
        for pin in (["RN"] if clear else []) + (["SN"] if preset else []):
            arcs = (self.constraint_arc(e, i2, "CK", "recovery_rising", 0.041, ("rise",))
                    + self.constraint_arc(e, i2, "CK", "removal_rising", -0.018, ("rise",)))
            p.append(self.input_pin(e, ind, pin, 0.0010, arcs=arcs))
        for out, twin, fn in (("Q", "QN", "IQ"), ("QN", "Q", "IQN")):
            body = [self.timing_arc(e, i2, "CK", None, "rising_edge", res, t0, twin=twin)]
            # Clear drives Q low and QN high; preset the other way round.
            if clear:
                edge = "fall" if out == "Q" else "rise"
                body.append(self.timing_arc(e, i2, "RN", "positive_unate" if out == "Q"
                                            else "negative_unate", "clear", res, 0.6 * t0,
                                            (edge,)))
            if preset:
                edge = "rise" if out == "Q" else "fall"
                body.append(self.timing_arc(e, i2, "SN", "negative_unate" if out == "Q"
                                            else "positive_unate", "preset", res, 0.6 * t0,
                                            (edge,)))
            body.append(self.power(e, i2, "CK", 0.0062 * drive, twin=twin))
            p.append(self.output_pin(e, ind, out, fn, "".join(body)))
        p.append("  }\n")
        return "".join(p)

    def latch(self, e, kind):
        """DLH (high-transparent latch) and DLHR (with low-active clear)."""
        ind = "    "
        i2 = ind + "  "
        clear = kind.endswith("R")
        e["area_k"] = 3.4 + clear
        e["area"] = 0.532 * e["area_k"] * self.noise(0.002)
        res, t0 = 3.0, 0.052
        p = [self.cell_head(e, kind.lower(), "Latch, transparent while G is high%s"
                            % (", low-active clear" if clear else ""))]
        p.append(self.leakage(e, ind, ["D", "G"] + (["RN"] if clear else [])))
        lt = ["%slatch (IQ, IQN) {\n" % ind, "%s  data_in : \"D\";\n" % ind,
              "%s  enable : \"G\";\n" % ind]
        if clear:
            lt.append("%s  clear : \"!RN\";\n" % ind)
        lt.append("%s}\n" % ind)
        p.append("".join(lt))
        d_arcs = (self.constraint_arc(e, i2, "G", "setup_falling", 0.027)
                  + self.constraint_arc(e, i2, "G", "hold_falling", -0.009))
        p.append(self.input_pin(e, ind, "D", 0.0009, arcs=d_arcs))
        p.append(self.input_pin(e, ind, "G", 0.0011, clock=True))
        if clear:
            p.append(self.input_pin(e, ind, "RN", 0.0010))
        body = [self.timing_arc(e, i2, "D", "positive_unate", "combinational", res, t0),
                self.timing_arc(e, i2, "G", None, "rising_edge", res, t0 * 1.1)]
        if clear:
            body.append(self.timing_arc(e, i2, "RN", "positive_unate", "clear", res, 0.6 * t0,
                                        ("fall",)))
        body.append(self.power(e, i2, "G", 0.0049))
        body.append(self.power(e, i2, "D", 0.0031))
        p.append(self.output_pin(e, ind, "Q", "IQ", "".join(body)))
        p.append("  }\n")
        return "".join(p)

    def register(self, e, kind):
        """Four flip-flops behind one clock: REG4 with buses, REGB4 with bundles."""
        ind = "    "
        i2, i4 = ind + "  ", ind + "      "
        buses = kind == "REG4"
        e["area_k"] = 14.5
        e["area"] = 0.532 * e["area_k"] * self.noise(0.002)
        res, t0 = 2.9, 0.074
        p = [self.cell_head(e, kind.lower(), "Four-bit register, data and outputs as %s"
                            % ("buses" if buses else "bundles"))]
        p.append(self.leakage(e, ind, ["CK"]))
        p.append("%sff_bank (IQ, IQN, 4) {\n%s  next_state : \"D\";\n%s  clocked_on : \"CK\";\n"
                 "%s}\n" % (ind, ind, ind, ind))
        p.append(self.input_pin(e, ind, "CK", 0.0021, clock=True))
        if buses:
            names = ["D[%d]" % b for b in range(4)], ["Q[%d]" % b for b in range(4)]
            p.append("%sbus (D) {\n%s  bus_type : bus4;\n%s  direction : input;\n"
                     % (ind, ind, ind))
        else:
            names = ["D%d" % b for b in range(4)], ["Q%d" % b for b in range(4)]
            p.append("%sbundle (D) {\n%s  members (%s);\n%s  direction : input;\n"
                     % (ind, ind, ", ".join(names[0]), ind))
        for name in names[0]:
            arcs = (self.constraint_arc(e, i4, "CK", "setup_rising", 0.033)
                    + self.constraint_arc(e, i4, "CK", "hold_rising", -0.011))
            p.append(self.input_pin(e, i2, name, 0.0009, arcs=arcs, power=False, members=True))
        p.append("%s}\n" % ind)
        if buses:
            p.append("%sbus (Q) {\n%s  bus_type : bus4;\n%s  direction : output;\n"
                     "%s  function : \"IQ\";\n" % (ind, ind, ind, ind))
        else:
            p.append("%sbundle (Q) {\n%s  members (%s);\n%s  direction : output;\n"
                     "%s  function : \"IQ\";\n" % (ind, ind, ", ".join(names[1]), ind, ind))
        for name in names[1]:
            body = (self.timing_arc(e, i4, "CK", None, "rising_edge", res, t0)
                    + self.power(e, i4, "CK", 0.0055))
            p.append(self.output_pin(e, i2, name, None, body, members=True))
        p.append("%s}\n" % ind)
        p.append("  }\n")
        return "".join(p)

    def three_state(self, e, kind):
        """Buffer with an active-high output enable."""
        drive = e["drive"]
        ind = "    "
        i2 = ind + "  "
        e["area_k"] = 2.1
        e["area"] = 0.532 * e["area_k"] * (1 + 0.6 * (drive - 1)) * self.noise(0.002)
        res, t0 = 2.6 / drive, 0.021
        p = [self.cell_head(e, "tbuf", "Three-state buffer, drive X%d, enabled by EN" % drive)]
        p.append(self.leakage(e, ind, ["A", "EN"]))
        p.append(self.input_pin(e, ind, "A", 0.0012 * drive))
        p.append(self.input_pin(e, ind, "EN", 0.0015 * drive))
        body = [self.timing_arc(e, i2, "A", "positive_unate", "combinational", res, t0),
                self.timing_arc(e, i2, "EN", "positive_unate", "three_state_enable", res, t0 * 1.3),
                self.timing_arc(e, i2, "EN", "negative_unate", "three_state_disable", res,
                                t0 * 0.9),
                self.power(e, i2, "A", 0.0025 * drive), self.power(e, i2, "EN", 0.0018 * drive)]
        p.append(self.output_pin(e, ind, "Z", "A", "".join(body),
                                 extra="%s  three_state : \"!EN\";\n" % ind))
        p.append("  }\n")
        return "".join(p)

    # -- the whole library ---------------------------------------------

    def catalog(self):
        """Every kind and drive once, in rounds of one drive per kind; the
        drives rotate over the combinational kinds, so that the first round
        alone (a small library) holds every kind and every drive."""
        kinds = []
        for r in range(len(DRIVES)):
            for i, kind in enumerate(COMBINATIONAL):
                kinds.append((kind[0], DRIVES[(i + r) % len(DRIVES)], kind))
            kinds += [(name, drives[r], name) for name, drives in SPECIAL if r < len(drives)]
        return kinds

    def cell(self, index):
        """The text of the index-th cell: the catalog over and over, each
        round a new variant with its own name suffix and threshold class."""
        base, drive, kind = self.kinds[index % len(self.kinds)]
        variant = index // len(self.kinds)
        e = {"name": "%s_X%d%s" % (base, drive, "_V%d" % variant if variant else ""),
             "drive": drive, "digits": 4 + index % 3,
             "vt": VT_CLASSES[variant % len(VT_CLASSES)]}
        if isinstance(kind, tuple):
            return self.combinational(e, kind)
        if kind.startswith("DFF"):
            return self.flip_flop(e, kind)
        if kind.startswith("DLH"):
            return self.latch(e, kind)
        if kind.startswith("REG"):
            return self.register(e, kind)
        return self.three_state(e, kind)

    def write(self):
        self.header()
        target = None if self.args.cells is not None else self.args.size * MEGABYTE
        index = 0
        while True:
            if target is None and index >= self.args.cells:
                break
            if target is not None and self.written >= target:
                break
            self.emit(self.cell(index))
            index += 1
        self.footer()
        return index


def parse_args(argv):
    parser = argparse.ArgumentParser(
        description=__doc__.split("\n\n")[0],
        epilog="\n\n".join(__doc__.split("\n\n")[1:]),
        formatter_class=argparse.RawDescriptionHelpFormatter)
    size = parser.add_mutually_exclusive_group()
    size.add_argument("--size", type=float, default=10.0,
                      help="approximate size in MB (10^6 bytes; default 10): cells are "
                           "written until the file reaches it")
    size.add_argument("--cells", type=int, help="number of cells instead of a size")
    parser.add_argument("--table", type=int, default=7,
                        help="breakpoints per table axis (default 7; third axes get half "
                             "as many, at least 2)")
    parser.add_argument("--ccs", type=int, nargs="?", const=FULL_GRID, default=0, metavar="N",
                        help="add output_current_rise and output_current_fall groups to "
                             "every delay arc, each with N vectors over a grid of input "
                             "transition and load (without N: table x table vectors)")
    parser.add_argument("--samples", type=int, default=12,
                        help="time samples per output-current vector (default 12, at least 4)")
    parser.add_argument("--seed", type=int, default=1, help="seed of the value noise (default 1)")
    parser.add_argument("--name", default="dravik_bench", help="library name")
    parser.add_argument("-o", "--output", help="output file (default: standard output)")
    args = parser.parse_args(argv)
    if args.table < 2:
        parser.error("--table needs at least 2 breakpoints")
    if args.samples < 4:
        parser.error("--samples needs at least 4")
    if args.cells is not None and args.cells < 0:
        parser.error("--cells cannot be negative")
    if args.size <= 0:
        parser.error("--size must be positive")
    if args.ccs is FULL_GRID:
        args.ccs = args.table * args.table
    if args.ccs < 0:
        parser.error("--ccs needs a number of vectors (0 for none)")
    return args


def main(argv):
    args = parse_args(argv)
    if args.output:
        try:
            out = open(args.output, "w", encoding="ascii", newline="\n", buffering=1 << 20)
        except OSError as e:
            sys.exit("make_library.py: cannot write %s: %s" % (args.output, e.strerror))
    else:
        out = sys.stdout
    lib = Library(args, out)
    try:
        with out:
            cells = lib.write()
    except BrokenPipeError:
        # The reader of standard output went away (as with "| head"): stop
        # quietly, without a second error when Python flushes at exit.
        os.dup2(os.open(os.devnull, os.O_WRONLY), 1)
        sys.exit(1)
    print("wrote %d cells, %.1f MB" % (cells, lib.written / MEGABYTE), file=sys.stderr)


if __name__ == "__main__":
    main(sys.argv[1:])
