/* Data of the fuzz_api target: the seed library it writes into its scratch
 * directory, the words, doubles and other operands its programs pick by
 * index (the order is part of the input encoding: entries may be added at
 * the end only), and the reader of its input. */
#ifndef DRAVIK_FUZZ_API_DATA_H
#define DRAVIK_FUZZ_API_DATA_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace fuzz_api {

/* A small but complete library: a define, a template, a bus type, two cells
 * with pins, timing and power tables, and an expression. Its top group's
 * children are the template, the type, INV, REG and the operating
 * conditions, in that order. */
const char seed_library[] = R"(library (seed) {
  technology (cmos);
  delay_model : table_lookup;
  time_unit : "1ns";
  capacitive_load_unit (1, pf);
  define (footprint_group, cell, string);
  define_cell_area (pad_area, pad_resource);
  lu_table_template (t2) {
    variable_1 : input_net_transition;
    variable_2 : total_output_net_capacitance;
    index_1 ("0.1, 0.2");
    index_2 ("0.01, 0.02");
  }
  type (bus2) {
    base_type : array;
    data_type : bit;
    bit_width : 2;
    bit_from : 1;
    bit_to : 0;
  }
  cell (INV) {
    area : 1;
    footprint_group : "inv";
    pin (A) {
      direction : input;
      capacitance : 0.001;
    }
    pin (Y) {
      direction : output;
      function : "!A";
      timing () {
        related_pin : "A";
        cell_rise (t2) {
          values ("0.1, 0.2", "0.3, 0.4");
        }
        rise_transition (t2) {
          index_1 ("0.1, 0.3");
          values ("0.1, 0.2", "0.3, 0.4");
        }
      }
      internal_power () {
        related_pin : "A";
        rise_power (scalar) {
          values ("0.5");
        }
      }
    }
  }
  cell (REG) {
    area : 4;
    ff (IQ, IQN) {
      next_state : "D";
      clocked_on : "CK";
    }
    bus (Q) {
      bus_type : bus2;
      direction : output;
      function : "IQ";
    }
    pin (D) {
      direction : input;
    }
    pin (CK) {
      direction : input;
      clock : true;
    }
  }
  operating_conditions (typ) {
    voltage : 0.9 * 1.1 + 0.01;
    temperature : 25;
  }
}
)";

/* Words a text operand picks from. */
const char *const words[] = {
    "A", "B", "Y", "CK", "Q", "INV", "REG", "seed", "x", "library", "cell", "pin", "bus",
    "bundle", "timing", "internal_power", "values", "index_1", "index_2", "index_3",
    "lu_table_template", "t2", "scalar", "cell_rise", "rise_power", "direction", "input",
    "output", "inout", "function", "!A", "area", "capacitance", "related_pin", "type", "bus2",
    "bus_type", "bit_width", "bit_from", "bit_to", "base_type", "array", "data_type", "bit",
    "define", "define_group", "define_cell_area", "footprint_group", "technology", "cmos",
    "fpga", "delay_model", "table_lookup", "variable_1", "variable_2",
    "input_net_transition", "total_output_net_capacitance", "0.1, 0.2", "0.1, 0.2, 0.3",
    "1, x, 2", "ff", "IQ", "next_state", "clocked_on", "operating_conditions", "voltage",
    "default_operating_conditions", "cell|pin", "pin|bus", "string", "float", "integer",
    "boolean", "Q[1:0]", "Q[0]", "*", "\"", "a b", "\\", "1e308", "-0", "nan", "true",
};
constexpr size_t kWords = sizeof words / sizeof words[0];

/* Special doubles a float operand may pick. */
const double reals[] = {
    0.0, -0.0, 1.0, -1.0, 0.5, 0.1, 1e-7, 123456.789, 1e300, -1e-300, 4.9e-324,
    std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::quiet_NaN(), 2147483648.0, 0.1234565,
};
constexpr size_t kReals = sizeof reals / sizeof reals[0];

/* The program's input, consumed from the front. */
struct Input {
    const uint8_t *p;
    size_t n;

    bool more() const { return n > 0; }
    uint8_t u8()
    {
        if (!n)
            return 0;
        n--;
        return *p++;
    }
    uint16_t u16() { return (uint16_t)(u8() | (u8() << 8)); }
    uint32_t u32() { return (uint32_t)u16() | ((uint32_t)u16() << 16); }
    int32_t i32()
    {
        uint32_t u = u32();
        int32_t v;
        std::memcpy(&v, &u, sizeof v);
        return v;
    }
    /* A small integer most of the time, any 32-bit value otherwise. */
    int32_t small_or_any()
    {
        uint8_t b = u8();
        return b < 0xF0 ? (int32_t)(b % 16) - 2 : i32();
    }
    double real()
    {
        uint8_t b = u8();
        if (b < 0xF0)
            return reals[b % kReals];
        uint64_t bits = (uint64_t)u32() | ((uint64_t)u32() << 32);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
};

} // namespace fuzz_api

#endif
