// Despiking of acoustic Doppler velocimeter series by phase-space thresholding.
//
// A series v_1..v_n (one velocity component) is tested sample by sample in three phase-space
// planes built from the deviations of v and of its first and second central differences:
//   dv_i  = (v_(i+1) - v_(i-1)) / 2                     2 <= i <= n-1
//   d2v_i = (dv_(i+1) - dv_(i-1)) / 2                   3 <= i <= n-2
//   u = v - M_v,  du = dv - M_dv,  d2u = d2v - M_d2v     (means over unflagged samples)
// The semi-axes of the ellipses are universal thresholds T = sigma * sqrt(2 ln N); the u-d2u
// ellipse is rotated by theta = atan2(sum u*d2u, sum u^2). A sample outside any ellipse, or with a
// tested correlation below 70 %, is flagged. Flagged runs are later replaced by a clamped cubic
// spline (single precision) through up to three samples on each side.
//
// Arrays are indexed from 1 (sample 0 is never used) and sized for SPIKE_CAPACITY samples.
// Nothing here allocates per sample; the only heap use is the small work vector of `spline`.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

constexpr int SPIKE_CAPACITY = 29999;  // samples per series
constexpr int SPIKE_LINE = 200;        // text line buffer (199 characters and the terminator)
constexpr double SPIKE_MIN_CORRELATION = 70.0;  // percent; strictly below flags the sample

// The despiking request "SPIKOdaten.txt": lamella directory name, point number, component.
struct SpikeRequest {
  char lamella[SPIKE_LINE];
  int point;
  int component;  // 1 = u (x), 2 = v (y), 3 = w (z); any other value selects nothing
};

// One series with everything derived from it. dv, d2v are computed once from the unfilled series;
// u, du, d2u keep the deviations of the last pass in which the sample was unflagged.
struct SpikeSeries {
  int n;
  double vx[SPIKE_CAPACITY + 1], vy[SPIKE_CAPACITY + 1], vz[SPIKE_CAPACITY + 1];
  double corx[SPIKE_CAPACITY + 1], cory[SPIKE_CAPACITY + 1], corz[SPIKE_CAPACITY + 1];
  double v[SPIKE_CAPACITY + 1];
  double dv[SPIKE_CAPACITY + 1], d2v[SPIKE_CAPACITY + 1];
  double u[SPIKE_CAPACITY + 1], du[SPIKE_CAPACITY + 1], d2u[SPIKE_CAPACITY + 1];
  bool flag[SPIKE_CAPACITY + 1];
  double S_v, S_dv, S_d2v;  // sums over the unfilled series, fixed after spike_differences
  int count;                // flag events of the detection passes
};

// Statistics of one detection pass (recomputed at its start).
struct SpikePass {
  int n_l, n_v;
  double M_v, M_dv, M_d2v;
  double Q_u, Q_du, Q_d2u, S_ud2u;
  double U, DU, D2U;  // largest |u|, |du|, |d2u| over unflagged tested samples (plot ranges)
  double T_u, T_du, T_d2u;
  double theta, a, b;
};

// Which correlations the detection tests.
enum SpikeCorrelationTest { SPIKE_COR_XY = 0, SPIKE_COR_XYZ = 1 };

// Outcome codes of the readers.
enum SpikeReadCode {
  SPIKE_READ_OK = 0,
  SPIKE_READ_MARKED = 1,     // first line is the marker line of an earlier run: leave the point alone
  SPIKE_READ_TOO_LONG = -1,  // more than SPIKE_CAPACITY samples
  SPIKE_READ_COR_SHORT = -2, // a tested sample (3..n-2) has no correlation line
  SPIKE_READ_EMPTY = -3,     // request file: no line or no lamella name
};

// Reads one text line of at most SPIKE_LINE - 1 characters into `buf` (the rest of a longer line
// is read and dropped). On output *terminated tells whether the line ended with a line feed.
// Returns 0 at end of file when nothing was read, else 1.
int spike_read_line(FILE* f, char buf[SPIKE_LINE], bool* terminated);

// Reads the request from an open file: first line scanned as "%s%i%i"; fields that do not scan
// stay empty or 0. Returns SPIKE_READ_OK, or SPIKE_READ_EMPTY when no lamella name was found.
int spike_read_request(FILE* f, SpikeRequest* req);

// The velocity array of a component (1 = vx, 2 = vy, 3 = vz), or null for any other value.
double* spike_component(SpikeSeries* s, int component);

// Resets `s` to an empty series (all arrays zero, no flags, count 0).
void spike_clear(SpikeSeries* s);

// Reads the split file pair of a point: velocity lines "time i i vx vy vz" and, read line for line
// in step with them, correlation lines "x x x corx cory corz". The first line of the velocity file
// is dropped as a header, recognised as a marker line (SPIKE_READ_MARKED, nothing read), or, when
// it holds six numbers, read as the first sample; the first line of the correlation file is always
// dropped, so sample k takes correlation line k + 1. Samples after the end of the correlation
// file keep correlation 0; SPIKE_READ_COR_SHORT when that leaves a tested sample (3..n-2)
// without a line. Fields that do not scan stay 0. Only lines ended by a line feed are samples.
// `component` selects the working series v. On input `s` may hold anything; it is cleared first.
int spike_read_split(FILE* vel, FILE* cor, int component, SpikeSeries* s);

// Reads a probe file of lines "vx vy vz corx cory corz" with the same first-line rule.
int spike_read_probe(FILE* probe, int component, SpikeSeries* s);

// Computes dv, d2v and the fixed sums S_v, S_dv, S_d2v from the unfilled series.
void spike_differences(SpikeSeries* s);

// Computes the statistics of a pass over the unflagged samples and stores the deviations of every
// unflagged tested sample (3..n-2) in u, du, d2u. When `dev_line` is not null it is called once per
// such sample, in ascending order (the review program writes its plot data from it).
void spike_pass_statistics(SpikeSeries* s, SpikePass* p,
                           void (*dev_line)(void* ctx, int i, double u, double du, double d2u),
                           void* ctx);

// Runs one detection pass over samples 3..n-2 with the thresholds of `p`; flags every sample that
// lies outside an ellipse or has a tested correlation below 70 and raises s->count for each.
// Returns the number of samples flagged by this pass; *passed (may be null) tells whether at least
// one tested sample passed all tests.
int spike_detect(SpikeSeries* s, const SpikePass* p, SpikeCorrelationTest cor, bool* passed);

// First unflagged sample after the flagged run starting at `i` (n + 1 if there is none).
int spike_run_end(const SpikeSeries* s, int i);

// Replaces the flagged run i..e-1 (e = first unflagged sample after it) by the clamped cubic
// spline through the support points i-3..i-1 and e..e+2 (collection stops at the series ends and
// at flagged samples), with end slopes dv_(i-3) and dv_(e+2) (0 outside 2..n-1); unflags the run.
// A run with a single support point ends the program through nrerror.
void spike_fill_spline(SpikeSeries* s, int i, int e);

// Fills every flagged run of the series by spike_fill_spline, scanning 1..n.
void spike_fill_all(SpikeSeries* s);

// Cubic spline in single precision, arrays indexed from 1. yp1 / ypn above 0.99e30 select the
// natural end condition at that end. spline fills y2[1..k]; splint returns the spline value at t.
void spline(const float x[], const float y[], int k, float yp1, float ypn, float y2[]);
float splint(const float xa[], const float ya[], const float y2a[], int k, float t);

// Writes "Numerical run-time error...", the message and "...now exiting to system..." to the
// standard error stream and ends the program with exit status 1.
[[noreturn]] void nrerror(const char* error_text);

// --- plot scripts -------------------------------------------------------------------------------

// Writes `path` as a gnuplot string literal into out (capacity cap): in single quotes with every
// quote doubled, or, when the path holds a control character (a line feed would end the command),
// in double quotes with backslash escapes (backquotes escaped too). A path that gnuplot would read
// as a special file name ("-", "<command", "|...", "$block", "~/...") is prefixed with "./".
// Returns 0, or -1 when out is too small.
int gnuplot_string(const char* path, char* out, size_t cap);

// Runs "gnuplot <script>" from an argument vector (gnuplot found on PATH, no shell) and waits for
// it. Returns its exit status, or -1 when it could not be started or did not exit normally.
int run_gnuplot(const char* script);

// The two halves of run_gnuplot: start_gnuplot starts it without waiting and returns 0 with the
// process in *pid, or the error number of the start (nothing printed); wait_gnuplot waits for it
// and returns its exit status, or -1 when it did not exit normally.
int start_gnuplot(const char* script, pid_t* pid);
int wait_gnuplot(pid_t pid);

// Phase-space script: ellipse of semi-axes a, b rotated by phi and the data points, then gnuplot.
// Returns 0, -1 when the script cannot be written, or the nonzero status of gnuplot.
int plotprint(const char* script, const char* data, const char* xname, const char* yname,
              double X, double Y, double a, double b, double phi);

// Series script of the review program, then gnuplot.
int plotprint2(const char* script, const char* data, const char* xname, const char* yname,
               double X, double Y);

// Series script of the batch program: title with the interpolated percentage and the gap count.
int plotprint2(const char* script, const char* data, const char* xname, const char* yname,
               double X, double Y, double percent, int gaps);

// The same script written and gnuplot started on it without waiting and without a message:
// returns 0 with the process in *pid, or -1 when any step failed (then no script is left, and
// plotprint2 run afterwards meets the failure again and reports it).
int plotprint2_start(const char* script, const char* data, const char* xname, const char* yname,
                     double X, double Y, double percent, int gaps, pid_t* pid);

// --- files ---------------------------------------------------------------------------------------

// Copies `from` to `to` through a replacement file, so `to` is either the complete copy or
// unchanged; the copy has the permissions of `from`. Returns 0, 1 when `from` cannot be opened
// (nothing created), -1 on any other failure (no partial copy is left).
int spike_copy_file(const char* from, const char* to);

// Copies `path` to path + ".orig" unless the raw copy exists already (the untouched raw record).
// Returns 0 (copied or already there), -1 on failure (no partial copy is left), -2 when an entry
// path + ".orig" exists that is no usable raw copy (see spike_original_usable); nothing is made.
int spike_keep_original(const std::string& path);

// Whether an existing entry `orig` counts as the kept raw copy: a regular file (not a symbolic
// link) that is not empty. An empty file, a link (dangling or not), a folder or anything else
// holds no raw series.
bool spike_original_usable(const char* orig);

// --- refusals shared by every program that rewrites a point file --------------------------------
// Each writes one line "<program>: <what is wrong>, nichts geaendert: <file>" to the standard
// error stream and returns -1, or returns 0 when the check passes.

// `dir` must be an existing directory (the campaign directory).
int spike_check_campaign(const char* program, const char* dir);

// `path` (a point file about to be rewritten) must be a regular file its owner may write: a file
// made read-only by its owner is refused. An entry path + ".orig" must be a usable raw copy.
int spike_check_rewritable(const char* program, const std::string& path);

// The request's component must be 1, 2 or 3 (`request` is the request file's path).
int spike_check_component(const char* program, const SpikeRequest& req, const std::string& request);

// Offset of the first byte in buf[0..len) that does not occur in a text file of numbers (a NUL or
// another control character than tab, line feed, vertical tab, form feed, carriage return), or -1.
long spike_find_binary(const char* buf, size_t len);

// Reads the open file `f` once from its start and rewinds it: a file holding binary bytes
// (spike_find_binary) is refused.
int spike_check_text(const char* program, FILE* f, const std::string& path);

// The same check in one pass that keeps what was read: the open file `f` is read to its end into
// *bytes, and the same messages are written for a read error or binary bytes.
int spike_read_text(const char* program, FILE* f, const std::string& path, std::string* bytes);

// Every velocity and correlation value of samples 1..n must be finite. `vel` and `cor` are the
// files they came from (the same for a probe file).
int spike_check_finite(const char* program, const SpikeSeries* s, const std::string& vel,
                       const std::string& cor);

// Creates `path` for writing, exclusively: an entry of that name (a leftover, or a symbolic link
// placed there) is removed first, never written through, and the file is then created with
// O_CREAT | O_EXCL | O_NOFOLLOW, so a link put there in between makes the call fail. Returns the
// open file, or null (errno set).
FILE* spike_create_exclusive(const char* path);

// Opens `path` for reading. When it cannot be opened, writes the one line
// "<program>: Datei kann nicht gelesen werden: <path>" to the standard error stream; returns null.
FILE* spike_open_input(const char* program, const std::string& path);

// Reads the request dir + "/SPIKOdaten.txt". Returns 0, or -1 after a one-line message on the
// standard error stream naming the file (missing, or holding no lamella name).
int spike_load_request(const char* program, const std::string& dir, SpikeRequest* req);

// A replacement file written beside its target and renamed over it when complete.
struct SpikeReplacement {
  FILE* f;
  char temp[4096];
  char target[4096];
};

// Creates the temporary file in the directory of `target`. Returns 0 or -1 (nothing created).
int spike_replace_open(const char* target, SpikeReplacement* r);
// Closes the temporary file and renames it over the target. Returns 0, or -1 (temporary removed,
// target unchanged).
int spike_replace_commit(SpikeReplacement* r);
// The same for a point file whose raw record must survive: after the replacement is complete and
// on disk, and before it is renamed over the target, the target is kept as target + ".orig" unless
// that exists already (then it must be usable, see spike_original_usable). A regular target is
// synced and given that second name (a hard link: the rename replaces the name of the target, not
// the file, so the raw copy is the original file itself and holds its bytes); otherwise (a
// symbolic link, no hard link possible) its bytes are copied. Returns 0; -1 when the replacement
// could not be written or renamed (temporary removed, target unchanged, no raw copy made by this
// call is left); -2 when the raw record could not be kept (temporary removed, target unchanged).
int spike_replace_commit_raw(SpikeReplacement* r);
// Closes and removes the temporary file; the target is unchanged.
void spike_replace_abort(SpikeReplacement* r);
