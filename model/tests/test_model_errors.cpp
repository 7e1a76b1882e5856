// Fatal input errors of kavo, run end to end: each case edits one complete input set so that
// exactly one check fails, and expects exit status 2, the message followed by the fatal notice
// on the standard output (nothing else there, nothing on standard error), and the same message
// as the last text of echo.out.
//
// The expected texts are written out by hand from the format texts of the messages: "/" ends a
// record, so a message framed by "/,/," and ",/,/)" starts with two empty lines and ends with
// two; nX writes n blanks; I5 right-justifies in five columns; 1P,E16.8 writes d.dddddddd E+ee
// right-justified in 16 columns; D16.8 without a scale factor writes 0.dddddddd D+ee.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "run_support.hpp"
#include "testing/file_text.hpp"
#include "testing/golden.hpp"

using kavotest::Edit;

namespace {

// Free-form notice after `error`, `error3` .. `error8`: one blank, then the text.
const char* const kNotice = "   **** Fatal Input Error, See file echo.out ****\n";
// Notice after `error2`, written with "(2X,'**** ...',/,/)": the line and two empty lines.
const char* const kNotice2 = "  **** Fatal Input Error, See file echo.out ****\n\n\n";

// One row drives one run. The message and the notice joined are the whole expected screen text,
// while the message alone must be the tail of echo.out, so the two stay separate fields. All text
// members are pointers to string literals, which outlive the run; a pointer into a temporary
// std::string would dangle.
struct FatalCase {
  // Also the key into echo_before_message() and warnings_of_edited_sets(). Renaming a case here
  // without renaming its key there raises no error: the echo comparison is skipped for it, and its
  // standard error is compared with the warnings of the unedited set.
  const char* name;
  // Used twice: prepare() builds the run directory from this set, and the same name locates the
  // warnings.expected file that standard error is compared with.
  const char* input_set;
  // Each entry gives a file name, the text to find and its replacement. A changed number ends in
  // the same column as the one it replaces: "    2  NRCH" becomes "   31  NRCH", with both numbers
  // ending in column 5. The trailing labels may be dropped.
  std::vector<Edit> edits;
  // Compared character for character, including the empty lines that frame it, so a changed blank
  // or line end in the program's message must be matched here.
  const char* message;
  // Follows the message on the screen only. It is an empty string for the missing-file cases,
  // which stop without a notice.
  const char* notice;
};

// Reach 1 has 4 segments over 100 and reach 2 has 6 over 60, so the segments are 25 and 10 long
// and the last centre lies at 160 - 5 = 155. That is why a print location of 156 is refused. The
// time step is 0.25, which makes an observation at 0 + 0.25 fail: equality is not enough.
const char* const A = "dynamic_steady_flow";
// The set for the flow-location checks. Its last segment centre is at 95, so a last flow location
// of 90 is refused, and its second location is 50, so a third one of 40 breaks the ascending
// order.
const char* const B = "dynamic_unsteady_reactive";
// The third reach runs from 60 to 160 in 5 segments of 20, so the last centre is 160 - 10 = 150,
// and an observation at 151 lies beyond it. The simulation ends at 5.0, so a boundary table whose
// last time is 4.0 ends too early.
const char* const C = "steady_state";

// Search text for the first reach record; it must match params.inp of the set exactly. One row
// changes two of its values, the count to 5001 and the storage area to 0.0, and expects the
// storage area message. This fixes the order of the two checks: area first, then the segment
// limit.
const char* const kReach1 = "    4         100.          0.5          1.0       1.0e-4  reach 1";
// The segment limit applies to the running total, not to one reach: 4 segments from reach 1 plus
// 4997 here give 5001, one above 5000, and the message reports that total. The third number is the
// dispersion coefficient, which may not be zero in this last reach.
const char* const kReach2 = "    6          60.          0.8          2.0       2.0e-4  reach 2";

// Called once, when the suite is instantiated below, so a row added here becomes a test without
// further registration. A case whose edit changes the warnings also needs an entry in
// warnings_of_edited_sets(), and a case where the order of echo and check matters needs one in
// echo_before_message().
std::vector<FatalCase> fatal_cases() {
  // The rows for limits use the smallest refused count, such as 31 for a limit of 30 or 201 for
  // 200, so an off-by-one in the comparison shows. Observation times 0.6 and 0.5 are out of order
  // and also less than a step apart; the row expects the order message, so that check has to come
  // first. With 0.6 and 0.7 the order is right and the gap of 0.1 is below the step of 0.25.
  return {
      // ---- counts beyond their limits (error) ----
      {"reaches_31", A, {{"params.inp", "    2  NRCH", "   31  NRCH"}},
       "\n\n  Error: The number of reaches specified exceeds the maximum.\n\n"
       "  Decrease the number of reaches or increase the maximum.\n"
       "  To increase the allowable number of reaches, change MAXREACH\n"
       "  and recompile.\n\n"
       "          Number of Reaches Specified       :    31\n"
       "          Maximum number allowed (MAXREACH) :    30\n\n\n",
       kNotice},
      {"segments_5001", A,
       {{"params.inp", kReach1, " 5001         100.          0.5          1.0       1.0e-4"}},
       "\n\n  Error: The total number of segments exceeds the maximum.\n\n"
       "  Decrease the number of segments or increase the maximum.  To\n"
       "  increase the allowable number of segments, change MAXSEG and recompile.\n\n"
       "          Number of Segments Specified    :  5001\n"
       "          Maximum number allowed (MAXSEG) :  5000\n\n\n",
       kNotice},
      {"segments_over_limit_in_second_reach", A,
       {{"params.inp", kReach2, " 4997          60.          0.8          2.0       2.0e-4"}},
       "\n\n  Error: The total number of segments exceeds the maximum.\n\n"
       "  Decrease the number of segments or increase the maximum.  To\n"
       "  increase the allowable number of segments, change MAXSEG and recompile.\n\n"
       "          Number of Segments Specified    :  5001\n"
       "          Maximum number allowed (MAXSEG) :  5000\n\n\n",
       kNotice},
      {"print_locations_31", A, {{"params.inp", "    3    1  NPRLOC IOPT", "   31    1"}},
       "\n\n  Error: The number of print locations specified exceeds the maximum.\n\n"
       "  Decrease the number of print locations or increase the maximum\n"
       "  To increase the allowable number of print locations, change\n"
       "  MAXPRINT and recompile.\n\n"
       "          Number of Print Locations Specified :    31\n"
       "          Maximum number allowed (MAXPRINT)   :    30\n\n\n",
       kNotice},
      {"solutes_2", A, {{"params.inp", "    1    0    0  NSOL IDECAY ISORB", "    2    0    0"}},
       "\n\n  Error: The number of solutes specified exceeds the maximum.\n\n"
       "  Decrease the number of solutes or increase the maximum.\n"
       "  To increase the allowable number of solutes, change\n"
       "  MAXSOLUTE and recompile.\n\n"
       "          Number of Solutes Specified        :     2\n"
       "          Maximum number allowed (MAXSOLUTE) :     1\n\n\n",
       kNotice},
      {"boundary_entries_201", A, {{"params.inp", "    3    1  NBOUND IBOUND", "  201    1"}},
       "\n\n  Error: The number of upstream boundary conditions specified\n"
       "         exceeds the maximum.\n\n"
       "  Decrease the number of boundary conditions or increase the\n"
       "  maximum.  To increase the allowable number of conditions,\n"
       "  change MAXBOUND and recompile.\n\n"
       "          Number of Conditions Specified  :   201\n"
       "          Maximum number allowed (MAXBOUND) :   200\n\n\n",
       kNotice},
      {"flow_locations_31", B, {{"flow.inp", "    3  NQLOC", "   31"}},
       "\n\n  Error: The number of flow locations specified exceeds the maximum.\n\n"
       "  Decrease the number of flow locations or increase the maximum.\n"
       "  To increase the allowable number of flow locations, change\n"
       "  MAXFLOWLOC and recompile.\n\n"
       "          Number of Flow Locations Specified  :    31\n"
       "          Maximum number allowed (MAXFLOWLOC) :    30\n\n\n",
       kNotice},
      // ---- inconsistent values (error2) ----
      {"storage_area_negative", A,
       {{"params.inp", kReach1, "    4         100.          0.5         -1.5       1.0e-4"}},
       "\n\n  Error: The storage area specified must be greater than zero.\n\n"
       "  Storage Area Specified:  -1.50000000E+00\n\n\n",
       kNotice2},
      {"storage_area_zero_before_segment_limit", A,
       {{"params.inp", kReach1, " 5001         100.          0.5          0.0       1.0e-4"}},
       "\n\n  Error: The storage area specified must be greater than zero.\n\n"
       "  Storage Area Specified:   0.00000000E+00\n\n\n",
       kNotice2},
      {"print_location_beyond_last_centre", A,
       {{"params.inp", "        155.0  last segment centre", "        156.0"}},
       "\n\n  Error:\n\n  The print location specified exceeds the length of the stream.\n\n"
       "  Print Location Specified  :   1.56000000E+02\n"
       "  End of Stream             :   1.55000000E+02\n\n\n",
       kNotice2},
      {"flow_locations_descending", B, {{"flow.inp", "        10000  100.00", "         40.0"}},
       "\n\n  Error:\n\n  The flow locations must be entered in ascending order.\n\n"
       "  Flow Location J-1 {FLOWLOC(J-1)}  :   5.00000000E+01\n"
       "  Flow Location J   {FLOWLOC(J)}    :   4.00000000E+01\n\n\n",
       kNotice2},
      {"first_flow_location_not_at_start", B, {{"flow.inp", "          0.0", "        0.001"}},
       "\n\n  Error:\n\n  The first flow location must be equal to the distance at\n"
       "  the upstream boundary.\n\n"
       "  First Flow Location {FLOWLOC(1)}            :   1.00000000E-03\n"
       "  Distance at the Upstream Boundary {XSTART}  :   0.00000000E+00\n\n\n",
       kNotice2},
      {"last_flow_location_above_last_centre", B, {{"flow.inp", "        10000  100.00", "         90.0"}},
       "\n\n  Error:\n\n  The last flow location must be at (or below) the downstream boundary.\n\n"
       "  Last Flow Location {FLOWLOC()}       :   9.00000000E+01\n"
       "  Distance at the Downstream Boundary  :   9.50000000E+01\n\n\n",
       kNotice2},
      {"interpolated_table_ends_early", C, {{"params.inp", "          5.0          2.5", "          4.0          2.5"}},
       "\n\n  Error:\n\n  For IBOUND=3, the time of the last boundary condition \n"
       "  must be greater than or equal to the simulation end time.\n\n"
       "  Time of Last Boundary Condition {USTIME(NBOUND)} :   4.00000000E+00\n"
       "  Simulation End Time {TFINAL}                     :   5.00000000E+00\n\n\n",
       kNotice2},
      // ---- options out of range (error3) ----
      {"print_option_3", A, {{"params.inp", "    2  PRTOPT", "    3"}},
       "\n\n  Error: The Print Option must equal 1 or 2.\n\n"
       "  Print Option specified (PRTOPT) :     3\n\n\n",
       kNotice},
      {"interpolation_option_2", A, {{"params.inp", "    3    1  NPRLOC IOPT", "    3    2"}},
       "\n\n  Error: The Interpolation Option must equal 0 or 1.\n\n"
       "  Interpolation Option specified (IOPT) :     2\n\n\n",
       kNotice},
      {"boundary_option_4", A, {{"params.inp", "    3    1  NBOUND IBOUND", "    3    4"}},
       "\n\n  Error: The Boundary Condition Option must equal 1, 2 or 3.\n\n"
       "  Boundary Condition Option specified (IBOUND) :     4\n\n\n",
       kNotice},
      {"decay_option_2", A, {{"params.inp", "    1    0    0  NSOL IDECAY ISORB", "    1    2    0"}},
       "\n\n  Error: The Decay Option must equal 0 or 1.\n\n"
       "  Decay Option specified (IDECAY) :     2\n\n\n",
       kNotice},
      {"sorption_option_negative", A, {{"params.inp", "    1    0    0  NSOL IDECAY ISORB", "    1    0   -1"}},
       "\n\n  Error: The Sorption Option must equal 0 or 1.\n\n"
       "  Sorption Option specified (ISORB) :    -1\n\n\n",
       kNotice},
      // ---- observations (error4, error5) and estimation controls (error6) ----
      {"observations_201", A, {{"data.inp", "    3", "  201"}},
       "\n\n  Error: The number of observations exceeds the maximum.\n\n"
       "  Decrease the number of observations or increase the maximum.\n"
       "  To increase the allowable number of observations, change\n"
       "  MAXOBS and recompile.\n\n"
       "          Number of Observations Specified  :   201\n"
       "          Maximum number allowed (MAXOBS)   :   200\n\n\n",
       kNotice},
      {"first_observation_at_start_plus_step", A,
       {{"data.inp", "            0.6           0.95", "           0.25           0.95"}},
       "\n\n  Error:\n\n  The time of the first observation must be greater than the simulation\n"
       "  start time plus the timestep.\n\n"
       "  Time of First Observation           :   0.25000000D+00\n"
       "  Simulation Start Time plus Timestep :   0.25000000D+00\n\n\n",
       kNotice},
      {"observation_times_descending", A,
       {{"data.inp", "            1.2            1.0", "            0.5            1.0"}},
       "\n\n  Error:\n\n  Observations must be entered in order of ascending time\n\n"
       "  Time of Observation I-1 :   0.60000000D+00\n"
       "  Time of Observation I   :   0.50000000D+00\n\n\n",
       kNotice},
      {"observation_times_closer_than_step", A,
       {{"data.inp", "            1.2            1.0", "            0.7            1.0"}},
       "\n\n  Error:\n\n  The time between successive observations must be greater than the timestep.\n\n"
       "  Time of Observation I-1 :   0.60000000D+00\n"
       "  Time of Observation I   :   0.70000000D+00\n\n\n",
       kNotice},
      {"observation_distance_beyond_last_centre", C,
       {{"data.inp", "          150.0            2.5", "          151.0            2.5"}},
       "\n\n  Error:\n\n  The distance specified exceeds the length of the stream.\n\n"
       "  Distance Specified  :   0.15100000D+03\n"
       "  End of Stream       :   0.15000000D+03\n\n\n",
       kNotice},
      {"weight_revision_option_2", A, {{"nlsq.inp", "    0  IWEIGHT", "    2"}},
       "\n\n  Error: The Weight Revision Option must equal 0 or 1.\n\n"
       "  Weight Revision Option specified (IWEIGHT) :     2\n\n\n",
       kNotice},
      // ---- input the numerics cannot use (the program's own checks) ----
      {"no_reach", A, {{"params.inp", "    2  NRCH", "    0"}},
       "\n\n  Error: The number of reaches must be at least 1.\n\n"
       "          Number of Reaches Specified :     0\n\n\n",
       kNotice},
      {"reach_without_segments", A,
       {{"params.inp", kReach1, "    0         100.          0.5          1.0       1.0e-4"}},
       "\n\n  Error: Every reach must have at least one segment.\n\n"
       "          Reach Number                :     1\n"
       "          Number of Segments Specified:     0\n\n\n",
       kNotice},
      {"single_segment_stream", A,
       {{"params.inp", "    2  NRCH", "    1"},
        {"params.inp", kReach1, "    1         100.          0.5          1.0       1.0e-4"}},
       "\n\n  Error: The stream must have at least two segments in total.\n\n"
       "          Number of Segments Specified:     1\n\n\n",
       kNotice},
      {"no_solute", A, {{"params.inp", "    1    0    0  NSOL IDECAY ISORB", "    0    0    0"}},
       "\n\n  Error: The number of solutes must be at least 1.\n\n"
       "          Number of Solutes Specified :     0\n\n\n",
       kNotice},
      {"negative_print_locations", A, {{"params.inp", "    3    1  NPRLOC IOPT", "   -1    1"}},
       "\n\n  Error: The number of print locations must not be negative.\n\n"
       "          Number of Print Locations Specified :    -1\n\n\n",
       kNotice},
      {"no_boundary_entry", A, {{"params.inp", "    3    1  NBOUND IBOUND", "    0    1"}},
       "\n\n  Error: At least one upstream boundary condition must be given.\n\n"
       "          Number of Conditions Specified :     0\n\n\n",
       kNotice},
      {"no_flow_location", B, {{"flow.inp", "", "          1.0\n    0\n"}},
       "\n\n  Error: An unsteady flow file needs at least one flow location.\n\n"
       "          Number of Flow Locations Specified :     0\n\n\n",
       kNotice},
      // A single flow location is read, echoed and used like several: the whole parameter file
      // is read, then the last-location check stops the run (the stream ends below XSTART).
      {"single_flow_location_reaches_last_location_check", B,
       {{"flow.inp", "",
         "          1.0\n    1\n          0.0\n          0.0\n          2.0\n          1.0\n"
         "          0.0\n"}},
       "\n\n  Error:\n\n  The last flow location must be at (or below) the downstream boundary.\n\n"
       "  Last Flow Location {FLOWLOC()}       :   0.00000000E+00\n"
       "  Distance at the Downstream Boundary  :   9.50000000E+01\n\n\n",
       kNotice2},
      {"no_dispersion_in_last_reach", A,
       {{"params.inp", kReach2, "    6          60.          0.0          2.0       2.0e-4"}},
       "\n\n  Error: The dispersion coefficient of the last reach must be\n"
       "  greater than zero (the downstream boundary divides by it).\n\n"
       "  Dispersion Coefficient Specified:   0.00000000E+00\n\n\n",
       kNotice},
      // ---- observations that the group's simulation cannot reach ----
      {"fewer_print_locations_than_observed_reaches", A,
       {{"params.inp", "    3    1  NPRLOC IOPT", "    0    1"},
        {"params.inp", "          5.0  above the first segment centre", "#"},
        {"params.inp", "        100.0", "#"},
        {"params.inp", "        155.0  last segment centre", "#"}},
       "\n\n  Error: Too few print locations for the observed reaches.\n\n"
       "  In a dynamic simulation the k-th reach with observations is\n"
       "  compared with print location k.\n\n"
       "          Reach with Observations           :     2\n"
       "          Print Location Needed (k)         :     1\n"
       "          Number of Print Locations (NPRLOC) :     0\n\n\n",
       kNotice},
      // Reach 2 of 60 segments of 1: reach 1 is simulated on 4 + 15 segments, to the centre
      // at 100 + 14.5; its print location 150 lies below.
      {"print_location_below_simulated_segments", A,
       {{"params.inp", kReach2, "   60          60.          0.8          2.0       2.0e-4"},
        {"params.inp", "          5.0  above the first segment centre", "        150.0"},
        {"data.inp", "    0", "    1\n            0.6            1.0"}},
       "\n\n  Error: The print location of an observed reach lies below\n"
       "  the segments simulated for its estimation.\n\n"
       "  Print Location                 :   1.50000000E+02\n"
       "  End of the Simulated Segments  :   1.14500000E+02\n\n\n",
       kNotice},
      // Reach 3 of 50 segments of 2: reach 1 is simulated on 2 + 15 segments, to the centre
      // 61 + 11 * 2 = 83.
      {"observation_distance_below_simulated_segments", C,
       {{"params.inp", "    5         100.          4.0          2.0       5.0e-5",
         "   50         100.          4.0          2.0       5.0e-5"},
        {"data.inp", "           20.0           2.45", "          100.0           2.45"}},
       "\n\n  Error: An observation distance lies below the segments\n"
       "  simulated for its estimation.\n\n"
       "  Distance Specified             :   1.00000000E+02\n"
       "  End of the Simulated Segments  :   8.30000000E+01\n\n\n",
       kNotice},
      // ---- missing input files (message without notice) ----
      {"missing_parameter_file", A, {{"control.inp", "params.inp", "nothere.inp"}},
       "\n\n  Error: Input File Not Found.\n\n"
       "  Missing Input File: nothere.inp                             \n\n\n",
       ""},
      {"blank_name_record_is_an_empty_name", A, {{"control.inp", "flow.inp", ""}},
       "\n\n  Error: Input File Not Found.\n\n"
       "  Missing Input File:                                         \n\n\n",
       ""},
      {"name_cut_after_column_40", A,
       {{"control.inp", "data.inp", "observations_of_the_spring_campaign_2026.inp"}},
       "\n\n  Error: Input File Not Found.\n\n"
       "  Missing Input File: observations_of_the_spring_campaign_2026\n\n\n",
       ""},
      {"missing_nlsqfit_input_file", A, {{"control.inp", "nlsq.inp", "estimation.inp"}},
       "\n\n  Error: Input File Not Found.\n\n"
       "  Missing Input File: estimation.inp                          \n\n\n",
       ""},
  };
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FatalCase. Without it, a failing parameter would be printed as raw bytes, pointers included,
// which say nothing about the case.
void PrintTo(const FatalCase& c, std::ostream* os) { *os << c.name; }

// For the cases where the order of echo and check matters: the text of echo.out right before
// the message.  A check follows the echo of the values it tests; a record that fails its check
// is not echoed when its echo comes after the check (a reach line, the print-location table).
std::map<std::string, std::string> echo_before_message() {
  // The count comes first and the character second, in parentheses. With braces, 40 and '-' would
  // be taken as a list of two characters and give a string of length two.
  const std::string dashes40(40, '-'), dashes52(52, '-');
  // Each text is compared with the characters right before the message. The message brings its own
  // two leading line ends, so those at the end of an entry belong to the echo alone and must not
  // be merged with them. In the print-location case the last echo is the move of location 5.0 to
  // the first segment centre, 25 / 2 = 12.5.
  return {
      {"print_option_3", "          Print Option                              :     3\n"},
      {"reaches_31", "          Number of Reaches  :    31\n\n\n"},
      {"storage_area_negative", "          " + dashes52 + "\n"},
      {"solutes_2",
       "          Number of Solutes:   2\n          Decay Option     :   0\n"
       "          Sorption Option  :   0\n"},
      {"negative_print_locations", "          Interpolation Option      :   1\n\n"},
      {"print_location_beyond_last_centre", "          Print location set to       12.50000\n\n\n\n"},
      {"boundary_entries_201", "          Boundary Condition Option             :   1\n\n"},
      {"interpolated_table_ends_early", "          Boundary Condition Option             :   3\n\n"},
      {"flow_locations_31", "          Number of Flow Locations :  31\n\n"},
      {"first_flow_location_not_at_start", "           1.0000E+00           4.0000E+00\n"},
      {"single_flow_location_reaches_last_location_check",
       "           1.0000E+00           4.0000E+00\n"},
      {"no_dispersion_in_last_reach", "              2  2.00000E+00  2.00000E-04\n"},
      {"weight_revision_option_2", "          Weight Revision Option                 :       2\n"},
      {"observations_201", "          " + dashes40 + "\n"},
      {"observation_times_closer_than_step", "             0.7000      1.0000E+00\n"},
      {"observation_distance_beyond_last_centre", "           151.0000      2.5000E+00\n"},
      {"fewer_print_locations_than_observed_reaches", "             1.8000      2.5000E+00\n"},
  };
}

// Warnings of the cases whose edit changes what the input checks find (the checks run after
// the parameter and flow files are read, so only a case that stops later shows them).
std::map<std::string, std::string> warnings_of_edited_sets() {
  // The order of the lines counts, since standard error is compared as a prefix of this text. For
  // reach 1, 0.6958 * 25 / 0.5 gives the 34.8, and a segment length of 2 * 0.5 / 0.6958 = 1.437
  // brings it back to 2. Reach 2 has no Peclet line because its value is below 2.
  return {
      // reach 2 cut into 60 segments of 1 m: its Peclet number drops to 0.68, its Courant
      // number 0.5473 m/s * 900 s / 1 m rises to 493.
      {"print_location_below_simulated_segments",
       "kavo: warning: reach 1: cell Peclet number u*dx/D = 34.8 above 2 (u = 0.6958 m/s, dx = "
       "25 m, D = 0.5 m2/s): the solution may overshoot at a front; segments of at most 1.437 m "
       "keep it at 2\n"
       "kavo: warning: reach 1: Courant number u*dt/dx = 25.1 above 1 (u = 0.6958 m/s, dt = "
       "900 s, dx = 25 m)\n"
       "kavo: warning: reach 2: Courant number u*dt/dx = 493 above 1 (u = 0.5473 m/s, dt = "
       "900 s, dx = 1 m)\n"},
  };
}

// Has no members because the cases share nothing: each one prepares its own run directory. The
// class only ties FatalCase to the parameterized test.
class FatalInputError : public ::testing::TestWithParam<FatalCase> {};

// Prepares an edited copy of the input set, runs the program once, then checks the exit status,
// the screen, standard error and the tail of echo.out. After the run the checks use EXPECT where
// they can, so one failure does not hide the others.
TEST_P(FatalInputError, MessageOnScreenAndAtEndOfEcho) {
  const FatalCase& c = GetParam();
  std::string why;
  // An empty return value means that the directory could not be set up; the reason is then in why.
  // The assertion below ends the test before the guard is given an empty path or the program is
  // started.
  std::string dir = kavotest::prepare(c.input_set, c.edits, &why);
  ASSERT_FALSE(dir.empty()) << why;
  // Must be a named object that lives to the end of the test, because echo.out is read from this
  // directory after the run. A temporary would end with this statement.
  kavotest::RunDirGuard guard{dir};
  kavotest::RunResult r = kavotest::run_kavo(dir);
  // Status 2 marks an input error found by a check; a failure in the record layer ends with 1
  // instead, as RecordFailure expects.
  EXPECT_EQ(r.status, 2);
  // golden_difference() returns an empty text when both sides agree. Comparing its result with ""
  // rather than testing a flag puts the difference itself into the failure report.
  EXPECT_EQ(testsupport::golden_difference(std::string(c.message) + c.notice, r.out), "");
  // Standard error holds at most the warnings the input set earns, up to the point where the
  // run stopped: a prefix of its reviewed warnings (of the unedited set, unless the edit
  // changes them), ending at a line end.
  static const std::map<std::string, std::string> own = warnings_of_edited_sets();
  // The map is const, so the lookup uses find(); operator[] would not compile.
  auto w = own.find(c.name);
  const std::string warnings =
      w != own.end() ? w->second
                     : testsupport::file_text(kavotest::case_dir(c.input_set) + "/warnings.expected");
  // Compares only as many characters as the program wrote. An empty standard error therefore
  // passes, for a run stopped before the warnings. If the program wrote more than the expected
  // text holds, compare() sees two different lengths and the check fails.
  EXPECT_EQ(warnings.compare(0, r.err.size(), r.err), 0) << r.err;
  // Rejects a warning cut off in the middle of a line, which the prefix comparison alone would
  // accept. The test for empty comes first because back() is undefined on an empty string.
  EXPECT_TRUE(r.err.empty() || r.err.back() == '\n') << r.err;
  std::string echo = testsupport::file_text(dir + "/echo.out");
  const std::string msg = c.message;
  // Guards the subtraction below. The sizes are unsigned, so a shorter echo.out would wrap to a
  // huge start position and substr() would throw instead of giving a readable failure. The
  // assertion is fatal for that reason.
  ASSERT_GE(echo.size(), msg.size());
  // Looks at the last msg.size() characters only. Anything written after the message, the notice
  // included, shifts this window and fails the comparison.
  EXPECT_EQ(testsupport::golden_difference(msg, echo.substr(echo.size() - msg.size())), "")
      << "echo.out does not end with the message";
  static const std::map<std::string, std::string> before = echo_before_message();
  auto it = before.find(c.name);
  // A case without an entry has no expectation about the echo before its message; only the tail of
  // the file is checked for it.
  if (it != before.end()) {
    // Cuts the message off, so that the last characters of head are those written just before it.
    // The fatal size check above keeps the length from wrapping, and the next assertion does the
    // same for the expected echo text.
    const std::string head = echo.substr(0, echo.size() - msg.size());
    ASSERT_GE(head.size(), it->second.size());
    EXPECT_EQ(testsupport::golden_difference(it->second, head.substr(head.size() - it->second.size())), "")
        << "echo before the message";
  }
}

// ValuesIn() copies the rows into the generator, so the vector returned by fatal_cases() may end
// with this expression.
INSTANTIATE_TEST_SUITE_P(Checks, FatalInputError, ::testing::ValuesIn(fatal_cases()),
                         [](const ::testing::TestParamInfo<FatalCase>& i) {
                           // The name becomes the last part of the test name, as in
                           // Checks/FatalInputError.MessageOnScreenAndAtEndOfEcho/reaches_31.
                           // GoogleTest accepts only letters, digits and underscores here and
                           // needs each name to be unique within the suite.
                           return std::string(i.param.name);
                         });

// Compares the whole of echo.out, where the missing_parameter_file case with the same edit looks
// only at its tail. This shows that nothing but the header, the heading and one name line comes
// before the message.
TEST(MissingFile, ParameterFileEndsEchoAfterItsNameLine) {
  std::string why;
  std::string dir = kavotest::prepare(A, {{"control.inp", "params.inp", "nothere.inp"}}, &why);
  ASSERT_FALSE(dir.empty()) << why;
  kavotest::RunDirGuard guard{dir};
  kavotest::RunResult r = kavotest::run_kavo(dir);
  EXPECT_EQ(r.status, 2);
  // Only the parameter file has a name line, so its existence is checked before the next name is
  // echoed. The name fills 40 columns: 11 characters and 29 blanks, in the name line as well as in
  // the message.
  std::string expected = std::string(kavotest::kHeaderMasked) +
                         "\n\n\n          I/O Files\n          ---------\n"
                         "          PARAMETER FILE     : nothere.inp                             \n"
                         "\n\n  Error: Input File Not Found.\n\n"
                         "  Missing Input File: nothere.inp                             \n\n\n";
  // The header contains the time of the run, so the text read back is masked before the
  // comparison. The expected header constant is already in masked form.
  EXPECT_EQ(testsupport::golden_difference(expected, kavotest::mask_clock(testsupport::file_text(dir + "/echo.out"))), "");
}

// Covers the earliest stop: the run directory must hold no control.inp, so no other file name can
// be known yet.
TEST(MissingFile, ControlFileIsNamedRightJustifiedInForty) {
  std::string why;
  std::string dir = kavotest::prepare("", {}, &why);
  ASSERT_FALSE(dir.empty()) << why;
  kavotest::RunDirGuard guard{dir};
  kavotest::RunResult r = kavotest::run_kavo(dir);
  EXPECT_EQ(r.status, 2);
  // Here the 29 blanks stand before the 11 characters of the name, while names read from the
  // control file are left-justified and padded on the right.
  const std::string msg =
      "\n\n  Error: Input File Not Found.\n\n"
      "  Missing Input File:                              control.inp\n\n\n";
  // The screen shows the message alone, without a fatal notice, as in the other missing-file
  // cases.
  EXPECT_EQ(testsupport::golden_difference(msg, r.out), "");
  // The message follows the header directly. The I/O Files heading that the test above expects
  // does not appear, because the run stops before any name is echoed.
  EXPECT_EQ(testsupport::golden_difference(std::string(kavotest::kHeaderMasked) + msg,
                                 kavotest::mask_clock(testsupport::file_text(dir + "/echo.out"))),
            "");
}

// Record-layer failures end the run with status 1 and the diagnostic on standard error; the
// screen stays empty.
struct IoCase {
  const char* name;
  const char* input_set;
  std::vector<Edit> edits;
  // Searched for as a part of standard error, not compared as a whole, so the rest of the
  // diagnostic may change without breaking the test.
  const char* error_text;  // the record layer's text of the error number
};

// Serves the same purpose as the overload for FatalCase; GoogleTest picks one by the parameter
// type.
void PrintTo(const IoCase& c, std::ostream* os) { *os << c.name; }

// A separate fixture because its cases expect no message or notice on the screen, so the
// FatalInputError test body does not fit them.
class RecordFailure : public ::testing::TestWithParam<IoCase> {};

// Follows the same steps as the fatal cases up to the run, but does not look at echo.out.
TEST_P(RecordFailure, DiagnosticOnStandardErrorAndStatusOne) {
  const IoCase& c = GetParam();
  std::string why;
  std::string dir = kavotest::prepare(c.input_set, c.edits, &why);
  ASSERT_FALSE(dir.empty()) << why;
  kavotest::RunDirGuard guard{dir};
  kavotest::RunResult r = kavotest::run_kavo(dir);
  EXPECT_EQ(r.status, 1);
  // Together with the status this tells a record failure from a failed check, which would put its
  // message on the screen.
  EXPECT_EQ(r.out, "");
  // find() returns npos when the text is absent. Other output around the diagnostic is allowed,
  // and all of standard error is printed on failure.
  EXPECT_NE(r.err.find(c.error_text), std::string::npos) << r.err;
}

// Values() is a template that cannot deduce a type from bare braces, so each row names IoCase. The
// first two rows put text in a numeric field that cannot be converted, such as 2.0 where an
// integer is read. The others end a file early: the control file has four input names and no
// output names, and the data file has two counts for a set with three reaches.
INSTANTIATE_TEST_SUITE_P(
    Input, RecordFailure,
    ::testing::Values(
        IoCase{"point_in_integer_field", A, {{"params.inp", "    2  PRTOPT", "  2.0"}},
               "error on data conversion"},
        IoCase{"letter_in_time_step", A, {{"params.inp", "         0.25  time step [hr]", "         0.2x"}},
               "error on data conversion"},
        IoCase{"parameter_file_cut_after_reaches", A,
               {{"params.inp", "",
                 "title\n    1\n 1.0\n 0.5\n 0.0\n 1.0\n 0.0\n 0.0\n    1\n"
                 "    4         100.          0.5          1.0       1.0e-4\n"}},
               "attempt to read past end of file"},
        IoCase{"control_file_without_output_names", A,
               {{"control.inp", "", "params.inp\nflow.inp\ndata.inp\nnlsq.inp\n"}},
               "attempt to read past end of file"},
        IoCase{"flow_file_without_enough_sets", B,
               {{"flow.inp", "",
                 "          1.0\n    3\n          0.0\n         50.0\n        100.0\n"
                 "          0.0          0.0          0.0\n"
                 "          2.0          2.0          2.0\n"
                 "          1.0          1.5          2.0\n"
                 "          0.0          0.0          0.0\n"}},
               "attempt to read past end of file"},
        IoCase{"data_file_without_count_of_last_reach", C,
               {{"data.inp", "", "    0\n    0\n"}}, "attempt to read past end of file"}),
    [](const ::testing::TestParamInfo<IoCase>& i) { return std::string(i.param.name); });

}  // namespace
