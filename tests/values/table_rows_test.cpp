// Tables in batches: every row and its numbers equal what the one-table
// calls give (clean, short, long, scalar, missing template, too large),
// a full buffer stops the batch before the table that does not fit, and
// bad arguments fill nothing.
#include "check_support.h"

#include <memory>

namespace dravik_test {
namespace {

const char *const kLibrary =
    "library (x) {\n"
    "  lu_table_template (t23) {\n"
    "    variable_1 : input_net_transition;\n"
    "    variable_2 : total_output_net_capacitance;\n"
    "    index_1 (\"1, 2\");\n"
    "    index_2 (\"10, 20, 30\");\n"
    "  }\n"
    "  lu_table_template (huge) {\n"
    "    index_1 (\"1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20\");\n"
    "    index_2 (\"1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20\");\n"
    "    index_3 (\"1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20\");\n"
    "  }\n"
    "  cell (c) {\n"
    "    pin (z) {\n"
    "      direction : output;\n"
    "      timing () {\n"
    "        related_pin : \"a\";\n"
    "        cell_rise (t23) { values (\"1, 2, 3\", \"4, 5, 6\"); }\n"
    "        cell_fall (t23) { index_1 (\"0.5, 0.7\"); values (\"1, 2, 3\", \"4, 5\"); }\n"
    "        rise_transition (t23) { values (\"1, 2, 3\", \"4, 5, 6, 7\"); }\n"
    "        fall_transition (scalar) { values (\"2.5\"); }\n"
    "        rise_constraint (gone) { values (\"1, 2\"); }\n"
    "        fall_constraint (huge) { values (\"1\"); }\n"
    "      }\n"
    "    }\n"
    "  }\n"
    "}\n";

class TableRowsTest : public CheckTest {
protected:
    void SetUp() override
    {
        CheckTest::SetUp();
        dravik_set_print_sink(quiet, nullptr);
        ASSERT_EQ(read(kLibrary), KO4DR_NO_ERROR);
        int64_t n = dravik_table_groups(library(), nullptr, 0);
        tables.resize((size_t)n);
        ASSERT_EQ(dravik_table_groups(library(), tables.data(), n), n);
    }
    void TearDown() override
    {
        dravik_set_print_sink(nullptr, nullptr);
        CheckTest::TearDown();
    }
    static void quiet(int, const char *, void *) {}

    // The numbers of one table as the one-table calls give them: the
    // breakpoints of each axis, then the entries (the kept ones, in order,
    // for a table with a problem).
    static std::vector<double> single_numbers(ko4drGroupIdT table, dravik_table_status &status)
    {
        std::unique_ptr<dravik_value_data, void (*)(dravik_value_data *)> d(
            dravik_get_values_data(table), dravik_destroy_value_data);
        std::vector<double> out;
        if (!d)
            return out;
        dravik_get_values_status(d.get(), &status);
        int64_t product = 1;
        for (int32_t k = 0; k < d->dim_count; k++) {
            for (int32_t i = 0; i < d->dim_sizes[k]; i++)
                out.push_back(d->index_values[k][i]);
            product *= d->dim_sizes[k];
        }
        int64_t entries = status.problem == DRAVIK_TABLE_CLEAN ? product : status.kept;
        for (int64_t i = 0; d->entries && i < entries; i++)
            out.push_back(d->entries[i]);
        return out;
    }
    std::vector<ko4drGroupIdT> tables;
};

TEST_F(TableRowsTest, EveryRowEqualsTheOneTableCalls)
{
    ASSERT_EQ(tables.size(), 6u);
    std::vector<dravik_table_row> rows(tables.size());
    std::vector<double> numbers(1000, -1.0);
    int64_t used = -1;
    ASSERT_EQ(dravik_table_rows(tables.data(), (int64_t)tables.size(), rows.data(), numbers.data(),
                                (int64_t)numbers.size(), &used),
              (int64_t)tables.size());
    const dravik_table_problem expected[] = {DRAVIK_TABLE_CLEAN,       DRAVIK_TABLE_ROW_LENGTH,
                                             DRAVIK_TABLE_ROW_LENGTH,  DRAVIK_TABLE_CLEAN,
                                             DRAVIK_TABLE_NO_TEMPLATE, DRAVIK_TABLE_TOO_LARGE};
    int64_t at = 0;
    for (size_t i = 0; i < tables.size(); i++) {
        SCOPED_TRACE(ko4drGroupGetGroupType(tables[i], &err));
        dravik_table_status status;
        std::vector<double> single = single_numbers(tables[i], status);
        const dravik_table_row &row = rows[i];
        EXPECT_EQ(row.problem, expected[i]);
        EXPECT_EQ(row.problem, status.problem);
        EXPECT_EQ(row.numbers_at, at);
        ASSERT_EQ(row.number_count, (int64_t)single.size());
        std::vector<double> batch(numbers.begin() + at, numbers.begin() + at + row.number_count);
        EXPECT_EQ(batch, single);
        EXPECT_TRUE(ko4drObjectIsSame(row.template_group, dravik_table_template(tables[i]), &err));
        at += row.number_count;
    }
    EXPECT_EQ(used, at);
    // spot checks of what the rows say, beside the comparison
    EXPECT_EQ(rows[0].dim_count, 2);
    EXPECT_EQ(rows[0].dim_sizes[0], 2);
    EXPECT_EQ(rows[0].dim_sizes[1], 3);
    EXPECT_EQ(rows[0].entry_count, 6);
    EXPECT_EQ(rows[1].entry_count, 5) << "the five numbers read, not six";
    EXPECT_EQ(numbers[(size_t)rows[1].numbers_at], 0.5) << "the table's own index_1";
    EXPECT_EQ(rows[2].entry_count, 7) << "every number read";
    EXPECT_EQ(rows[5].dim_count, 0);
    EXPECT_EQ(rows[5].entry_count, 0);
    EXPECT_EQ(numbers[(size_t)used], -1.0) << "nothing written past what was used";
}

TEST_F(TableRowsTest, AFullBufferStopsBeforeTheTableThatDoesNotFit)
{
    std::vector<dravik_table_row> rows(tables.size());
    std::vector<double> numbers(14, -1.0); /* the first table takes 2 + 3 + 6 = 11 */
    int64_t used = -1;
    ASSERT_EQ(dravik_table_rows(tables.data(), (int64_t)tables.size(), rows.data(), numbers.data(),
                                (int64_t)numbers.size(), &used),
              1);
    EXPECT_EQ(used, 11);
    EXPECT_EQ(rows[1].numbers_at, -1);
    EXPECT_EQ(rows[1].number_count, 10) << "the next table's need, to make room";
    EXPECT_EQ(numbers[11], -1.0);

    // going on from there with room enough
    std::vector<double> more(10);
    EXPECT_EQ(dravik_table_rows(tables.data() + 1, 1, rows.data() + 1, more.data(), 10, &used), 1);
    EXPECT_EQ(rows[1].numbers_at, 0);
    EXPECT_EQ(used, 10);

    // no room at all: nothing filled, the need given
    EXPECT_EQ(dravik_table_rows(tables.data(), 1, rows.data(), nullptr, 0, &used), 0);
    EXPECT_EQ(used, 0);
    EXPECT_EQ(rows[0].number_count, 11);
}

TEST_F(TableRowsTest, BadArgumentsFillNothing)
{
    dravik_table_row row;
    double number;
    int64_t used = 7;
    struct Case {
        const char *label;
        const ko4drGroupIdT *tables;
        int64_t count;
        dravik_table_row *rows;
        double *numbers;
        int64_t capacity;
    } cases[] = {
        {"negative count", tables.data(), -1, &row, &number, 1},
        {"negative capacity", tables.data(), 1, &row, &number, -1},
        {"null tables", nullptr, 1, &row, &number, 1},
        {"null rows", tables.data(), 1, nullptr, &number, 1},
        {"null numbers with room", tables.data(), 1, &row, nullptr, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(dravik_table_rows(c.tables, c.count, c.rows, c.numbers, c.capacity, &used), -1);
        EXPECT_EQ(used, 7);
    }
    EXPECT_EQ(dravik_table_rows(nullptr, 0, nullptr, nullptr, 0, &used), 0) << "an empty batch";
    EXPECT_EQ(used, 0);

    // a handle that is no live group reads as the one-table calls read it
    ko4drGroupIdT gone = tables[0];
    ko4drObjectDelete(gone, &err);
    dravik_table_status status;
    std::vector<double> single = single_numbers(gone, status);
    double two[2] = {-1, -1};
    ASSERT_EQ(dravik_table_rows(&gone, 1, &row, two, 2, &used), 1);
    EXPECT_EQ(row.dim_count, 1);
    EXPECT_EQ(row.problem, status.problem);
    ASSERT_EQ(row.number_count, (int64_t)single.size());
    EXPECT_EQ(std::vector<double>(two, two + row.number_count), single);
    EXPECT_TRUE(ko4drObjectIsNull(row.template_group, &err));
}

} // namespace
} // namespace dravik_test
