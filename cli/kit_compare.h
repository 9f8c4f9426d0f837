/* The parent's side of dravik kit: the summaries of the corners, taken one
 * by one as their workers end, merged into one tree of the groups matched
 * across corners (each with the corners that have it and the values each
 * corner gives its properties), and compared: groups some corners lack,
 * properties on which they differ, and, for the corners --order ranks,
 * delay and transition tables entry by entry. The parent holds the merged
 * tree and the reports, never a library; the grids of a ranked corner are
 * dropped once it is compared with its neighbours in the order. */
#ifndef DRAVIK_CLI_KIT_COMPARE_H
#define DRAVIK_CLI_KIT_COMPARE_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "reports.h"

namespace cli::kit {

/* What is known of one corner. */
struct Corner {
    std::string file;   /* as the user gave it */
    bool read = false;  /* its summary came back whole from a library read */
    std::string reason; /* why not */
    std::string library, process, voltage, temperature, conditions;
    long cells = 0, tables = 0;
};

/* "nom_process 1, nom_voltage 0.9, nom_temperature 25 (typical)": the
 * operating point a corner states, for the reports that rank corners. */
std::string conditions_text(const Corner &c);

class Comparison {
public:
    /* files: the corners; order: indexes into files, slowest first (empty
     * for no order check); tolerance: relative, for the order. */
    Comparison(std::vector<std::string> files, std::vector<size_t> order, double tolerance);
    ~Comparison();
    Comparison(const Comparison &) = delete;
    Comparison &operator=(const Comparison &) = delete;

    /* Takes the summary of corner c, to be merged by advance() or
     * finish(); false, with nothing kept, for a summary that does not end
     * with its E record (a worker that died, a damaged pipe). */
    bool take(size_t c, std::string summary);
    /* Corner c could not be read at all: why says what happened. */
    void lost(size_t c, const std::string &why);
    /* Merges up to about records records of the summaries taken, in the
     * order taken, so that the caller can do it in pieces while it waits
     * for more; false when nothing is left to merge. */
    bool advance(size_t records);

    /* After every corner is taken: the rest merged, the comparisons across corners, and
     * every report in a stable order (by group, in the order the corners
     * list them, then by corner). */
    std::vector<Report> finish();

    const std::vector<Corner> &corners() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace cli::kit

#endif
