// Reading the input and output files of a kavo run for the report (see run_input.hpp).
//
// Discharge and channel area of a reach are taken at the reach centre: with steady flow
// Q = Q_up + sum of (lateral inflow - outflow) x length over the reaches above, plus half of the
// reach's own; A as read.  With unsteady flow, Q and A of the first flow set are interpolated
// linearly in distance between the flow locations that enclose the reach centre.
#include "report/run_input.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "records/records.hpp"

namespace kavoreport {

using records::D;
using records::Darr;
using records::I;

namespace {

// Width given to the record reader for every line, whatever its real length, so that fields beyond
// the end of a short line are blanks rather than leftovers.
constexpr int LINELEN = 500;

// Data records of one file, read line by line; comment lines skipped.
struct Lines {
  std::FILE* fp = nullptr;
  std::string name;   // as shown in messages
  // Counts skipped comment lines too, so the number in a message is the line's position in the
  // file itself.
  long line = 0;      // number of the last line read
  char buf[LINELEN + 1];
  char* raw = nullptr;   // the line as read (getline's buffer)
  size_t rawcap = 0;
};

// On failure nothing is left to release, which is why callers return at once without close_lines.
bool open_lines(Lines& L, const std::string& path, const std::string& shown, std::string* err) {
  L.fp = std::fopen(path.c_str(), "r");
  L.name = shown;
  if (L.fp == nullptr) {
    *err = shown + ": cannot be opened: " + std::strerror(errno);
    return false;
  }
  return true;
}

// The buffer belongs to getline, which allocates and grows it with malloc, so it must go back
// through free. Resetting the pointers and the capacity together keeps them consistent for a later
// getline.
void close_lines(Lines& L) {
  if (L.fp != nullptr) std::fclose(L.fp);
  L.fp = nullptr;
  std::free(L.raw);
  L.raw = nullptr;
  L.rawcap = 0;
}

// Next data record, blank-padded to LINELEN (longer lines cut); false at the end of the file.
// Lines are taken whole whatever bytes they hold (NUL bytes included).
bool next_record(Lines& L) {
  for (;;) {
    const ssize_t got = ::getline(&L.raw, &L.rawcap, L.fp);
    if (got < 0) return false;
    ++L.line;
    size_t n = static_cast<size_t>(got);
    // The last line of a file may come without a newline, hence the test. An empty line is not
    // skipped: it becomes a record of blanks.
    if (n > 0 && L.raw[n - 1] == '\n') --n;
    if (n > 0 && L.raw[0] == '#') continue;
    if (n > LINELEN) n = LINELEN;
    std::memcpy(L.buf, L.raw, n);
    // Clears what a longer previous record left behind in buf, which is reused for every line.
    std::memset(L.buf + n, ' ', LINELEN - n);
    L.buf[LINELEN] = '\0';
    return true;
  }
}

// Reads the next data record of L with format `fmt`.
bool record(Lines& L, const char* fmt, records::Items items, std::string* err) {
  if (!next_record(L)) {
    *err = L.name + ": ends after line " + std::to_string(L.line) + " where a record was expected";
    return false;
  }
  records::Status st;
  if (records::read_internal_st(L.buf, LINELEN, fmt, items, &st) != 0) {
    *err = L.name + ": line " + std::to_string(L.line) + " cannot be read with " + fmt;
    return false;
  }
  return true;
}

// Cuts blanks and NULs at the end only, so blanks inside a file name survive.
std::string trimmed(const char* s, int len) {
  int n = len;
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  return std::string(s, n);
}

// Must run before the other readers, since each of them builds its path from a name stored here:
// record k + 1 of control.inp becomes names[k].
bool read_control(RunInput* run, std::string* err) {
  Lines L;
  if (!open_lines(L, run->dir + "/control.inp", run->dir + "/control.inp", err)) return false;
  for (int k = 0; k < 7; ++k) {
    char name[41] = {0};
    if (!record(L, "(A40)", {records::A(name, 40)}, err)) {
      close_lines(L);
      return false;
    }
    run->names[k] = trimmed(name, 40);
  }
  close_lines(L);
  return true;
}

bool read_params(RunInput* run, std::string* err) {
  Lines L;
  if (!open_lines(L, run->path(0), run->path(0), err)) return false;
  // The reading sits in a lambda so that every early return still passes through the single
  // close_lines below.
  bool ok = [&] {
    char title[81] = {0};
    double prtint = 0.0, dscond = 0.0;
    int nrch = 0;
    if (!record(L, "(A80)", {records::A(title, 80)}, err)) return false;
    if (!record(L, "(I5)", {I(run->prtopt)}, err)) return false;
    if (!record(L, "(D13.5)", {D(prtint)}, err)) return false;
    if (!record(L, "(D13.5)", {D(run->dt)}, err)) return false;
    if (!record(L, "(D13.5)", {D(run->tstart)}, err)) return false;
    if (!record(L, "(D13.5)", {D(run->tfinal)}, err)) return false;
    if (!record(L, "(D13.5)", {D(run->xstart)}, err)) return false;
    if (!record(L, "(D13.5)", {D(dscond)}, err)) return false;
    if (!record(L, "(I5)", {I(nrch)}, err)) return false;
    if (nrch < 1 || nrch > 99999) {
      *err = L.name + ": line " + std::to_string(L.line) + ": number of reaches " +
             std::to_string(nrch) + " is not usable";
      return false;
    }
    for (int r = 0; r < nrch; ++r) {
      // Zero-initialised because area and flow are not in this file; read_flow fills them in
      // later.
      Reach R{};
      if (!record(L, "(I5,4F13.0)", {I(R.nseg), D(R.length), D(R.disp), D(R.astor), D(R.alpha)}, err))
        return false;
      if (R.nseg < 1) {
        *err = L.name + ": line " + std::to_string(L.line) + ": reach without segments";
        return false;
      }
      run->reaches.push_back(R);
    }
    int nsol = 0, idecay = 0, isorb = 0, nprloc = 0, iopt = 0;
    if (!record(L, "(3I5)", {I(nsol), I(idecay), I(isorb)}, err)) return false;
    double skip[5] = {0};
    // The values are dropped, but the records must be consumed to reach the print locations. With
    // 2 solutes, 4 reaches and idecay 1, that is 8 records; with any other idecay, none.
    for (int j = 0; j < nsol; ++j)
      for (int r = 0; r < nrch && idecay == 1; ++r)
        if (!record(L, "(2D13.5)", {Darr(skip, 2)}, err)) return false;
    for (int j = 0; j < nsol; ++j)
      for (int r = 0; r < nrch && isorb == 1; ++r)
        if (!record(L, "(5D13.5)", {Darr(skip, 5)}, err)) return false;
    if (!record(L, "(2I5)", {I(nprloc), I(iopt)}, err)) return false;
    for (int i = 0; i < nprloc; ++i) {
      double p = 0.0;
      if (!record(L, "(F13.2)", {D(p)}, err)) return false;
      run->prloc.push_back(p);
    }
    return true;
  }();
  close_lines(L);
  return ok;
}

// Needs the reach table and xstart from read_params, because reach lengths place the centres, and
// it writes flow and area into that table.
bool read_flow(RunInput* run, std::string* err) {
  Lines L;
  if (!open_lines(L, run->path(1), run->path(1), err)) return false;
  bool ok = [&] {
    double qint = 0.0;
    if (!record(L, "(D13.5)", {D(qint)}, err)) return false;
    run->unsteady = qint != 0.0;
    std::vector<Reach>& rs = run->reaches;
    if (!run->unsteady) {
      double q = 0.0;
      if (!record(L, "(70D13.5)", {D(q)}, err)) return false;
      for (Reach& R : rs) {
        double lin = 0.0, lout = 0.0;
        if (!record(L, "(70D13.5)", {D(lin), D(lout), D(R.area)}, err)) return false;
        // q is the discharge at the upper end of the reach here. With q = 0.125, lin = 2e-5, lout
        // = 0 and length 250, the centre gets 0.1275, and q then moves on to 0.13 for the next
        // reach.
        R.flow = q + 0.5 * (lin - lout) * R.length;
        q += (lin - lout) * R.length;
      }
      return true;
    }
    int nq = 0;
    if (!record(L, "(I5)", {I(nq)}, err)) return false;
    // Checked before nq sizes the vectors; a negative count would turn into a huge unsigned size.
    if (nq < 1 || nq > 99999) {
      *err = L.name + ": line " + std::to_string(L.line) + ": number of flow locations " +
             std::to_string(nq) + " is not usable";
      return false;
    }
    std::vector<double> loc(nq), lat(nq), q(nq), a(nq);
    // F13.2 implies two decimals when the field has no decimal point, so 10000 is read as 100.
    for (int k = 0; k < nq; ++k)
      if (!record(L, "(F13.2)", {D(loc[k])}, err)) return false;
    if (!record(L, "(70D13.5)", {Darr(lat.data(), nq)}, err)) return false;
    if (!record(L, "(70D13.5)", {Darr(q.data(), nq)}, err)) return false;
    if (!record(L, "(70D13.5)", {Darr(a.data(), nq)}, err)) return false;
    double x0 = run->xstart;
    for (Reach& R : rs) {
      const double xc = x0 + 0.5 * R.length;
      x0 += R.length;
      // Finds the interval k, k + 1 for the centre. The bound k + 2 < nq keeps k + 1 a valid
      // index. For locations 0, 50, 100 and a centre at 75, k ends at 1 and w is 0.5, so areas 1.5
      // and 2.0 give 1.75.
      int k = 0;
      while (k + 2 < nq && loc[k + 1] < xc) ++k;
      // With one location, or two at the same distance, the weight is 0 and the values at k are
      // taken unchanged, which avoids a division by zero.
      const double w = nq > 1 && loc[k + 1] > loc[k] ? (xc - loc[k]) / (loc[k + 1] - loc[k]) : 0.0;
      const int k1 = nq > 1 ? k + 1 : k;
      R.flow = q[k] + (q[k1] - q[k]) * w;
      R.area = a[k] + (a[k1] - a[k]) * w;
    }
    return true;
  }();
  close_lines(L);
  return ok;
}

bool read_data(RunInput* run, std::string* err) {
  Lines L;
  if (!open_lines(L, run->path(2), run->path(2), err)) return false;
  bool ok = [&] {
    for (size_t r = 0; r < run->reaches.size(); ++r) {
      // Only the first count is used, as the number of time or distance and concentration pairs
      // that follow.
      int counts[8] = {0};
      if (!record(L, "(8I5)", {records::Iarr(counts, 8)}, err)) return false;
      Observations o;
      for (int j = 0; j < counts[0]; ++j) {
        double x = 0.0, c = 0.0;
        if (!record(L, "(2F15.0)", {D(x), D(c)}, err)) return false;
        o.x.push_back(x);
        o.c.push_back(c);
      }
      // Stored even when the block is empty, so that obs[r] stays matched to reaches[r].
      run->obs.push_back(o);
    }
    return true;
  }();
  close_lines(L);
  return ok;
}

// Keeps only iweight and the ten ifixed flags; the other values are read because the records are
// identified by their order alone.
bool read_controls(RunInput* run, std::string* err) {
  Lines L;
  if (!open_lines(L, run->path(3), run->path(3), err)) return false;
  bool ok = [&] {
    int ivaprx = 0, mit = 0, nprt = 0;
    double delta = 0.0, stopp = 0.0, stopss = 0.0, scale = 0.0;
    if (!record(L, "(I5)", {I(run->iweight)}, err)) return false;
    if (!record(L, "(I5)", {I(ivaprx)}, err)) return false;
    if (!record(L, "(I5)", {I(mit)}, err)) return false;
    if (!record(L, "(I5)", {I(nprt)}, err)) return false;
    if (!record(L, "(F13.0)", {D(delta)}, err)) return false;
    if (!record(L, "(F13.0)", {D(stopp)}, err)) return false;
    if (!record(L, "(F13.0)", {D(stopss)}, err)) return false;
    for (int i = 0; i < 10; ++i)
      if (!record(L, "(I5,F13.0)", {I(run->ifixed[i]), D(scale)}, err)) return false;
    return true;
  }();
  close_lines(L);
  return ok;
}

// Numbers of every line of the output file of solute 1.
bool read_output(RunInput* run, std::string* err) {
  const std::string path = run->path(6);
  std::FILE* fp = std::fopen(path.c_str(), "r");
  if (fp == nullptr) {
    *err = path + ": cannot be opened: " + std::strerror(errno) + " (has the run finished?)";
    return false;
  }
  // Least number of columns: distance and concentration in steady state, otherwise the time plus
  // one value per print location, so 4 locations need 5. Longer rows are accepted.
  const size_t want = run->steady_state() ? 2 : 1 + run->prloc.size();
  char* line = nullptr;
  size_t cap = 0;
  long n = 0;
  bool ok = true;
  while (ok && ::getline(&line, &cap, fp) >= 0) {
    ++n;
    std::vector<double> row;
    char* p = line;
    for (;;) {
      char* end = nullptr;
      const double v = std::strtod(p, &end);
      // strtod leaves end at p when it finds no number, which happens at the end of the line or at
      // the first text; numbers after such text are not read.
      if (end == p) break;
      row.push_back(v);
      p = end;
    }
    // Blank lines and lines that begin with text give no numbers and are passed over without an
    // error.
    if (row.empty()) continue;
    if (row.size() < want) {
      *err = path + ": line " + std::to_string(n) + " holds " + std::to_string(row.size()) +
             " numbers, " + std::to_string(want) + " expected";
      ok = false;
    }
    run->output.push_back(row);
  }
  std::free(line);
  std::fclose(fp);
  if (ok && run->output.empty()) {
    *err = path + ": holds no records";
    ok = false;
  }
  return ok;
}

}  // namespace

// The order matters, as later readers use names, reaches and print locations set by earlier ones.
// The chain stops at the first failure, so err holds that one message and run stays partly filled.
// Reaches, observations and output rows are appended, so run should come in empty.
bool read_run(const std::string& dir, RunInput* run, std::string* err) {
  run->dir = dir;
  return read_control(run, err) && read_params(run, err) && read_flow(run, err) &&
         read_data(run, err) && read_controls(run, err) && read_output(run, err);
}

}  // namespace kavoreport
