// Model state, channel table and the fatal input error routines of kavo.
//
// A fatal input error writes its message with the same format text to the screen and to
// echo.out, then the notice "  **** Fatal Input Error, See file echo.out ****" to the screen,
// and ends the run with EXIT_INPUT.  Every end of the run passes through `end_run`, so a test or
// fuzz driver can take over the exit.
#include "model/state.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kavo {

Ldevices ldevices;
Kavo1 kavo1;
Kavo2 kavo2;
KavoDriver kavod;
KavoEst kavoest;

namespace {

EndRunHandler g_end_run = nullptr;

// Messages of `error`, by code 1..6: the count first, the limit second.
const char* const kErrorMsg[] = {
    "(/,/,2X,'Error: The number of reaches specified exceeds the maximum.',/,/,2X,'Decrease the number of reaches or increase the maximum.',/,2X,'To increase the allowable number of reaches, change MAXREACH',/,2X,'and recompile.',/,/,10X,'Number of Reaches Specified       : ',I5,/,10X,'Maximum number allowed (MAXREACH) : ',I5,/,/)",
    "(/,/,2X,'Error: The total number of segments exceeds the maximum.',/,/,2X,'Decrease the number of segments or increase the maximum.  To',/,2X,'increase the allowable number of segments, change MAXSEG ','and recompile.',/,/,10X,'Number of Segments Specified    : ',I5,/,10X,'Maximum number allowed (MAXSEG) : ',I5,/,/)",
    "(/,/,2X,'Error: The number of print locations specified exceeds the ','maximum.',/,/,2X,'Decrease the number of print locations or increase the maximum',/,2X,'To increase the allowable number of print locations, change',/,2X,'MAXPRINT and recompile.',/,/,10X,'Number of Print Locations Specified : ',I5,/,10X,'Maximum number allowed (MAXPRINT)   : ',I5,/,/)",
    "(/,/,2X,'Error: The number of solutes specified exceeds the ','maximum.',/,/,2X,'Decrease the number of solutes or increase the maximum.',/,2X,'To increase the allowable number of solutes, change',/,2X,'MAXSOLUTE and recompile.',/,/,10X,'Number of Solutes Specified        : ',I5,/,10X,'Maximum number allowed (MAXSOLUTE) : ',I5,/,/)",
    "(/,/,2X,'Error: The number of upstream boundary conditions specified',/,9X,'exceeds the maximum.',/,/,2X,'Decrease the number of boundary conditions or increase the',/,2X,'maximum.  To increase the allowable number of conditions,',/,2X,'change MAXBOUND and recompile.',/,/,10X,'Number of Conditions Specified  : ',I5,/,10X,'Maximum number allowed (MAXBOUND) : ',I5,/,/)",
    "(/,/,2X,'Error: The number of flow locations specified exceeds the ','maximum.',/,/,2X,'Decrease the number of flow locations or increase the maximum.',/,2X,'To increase the allowable number of flow locations, change',/,2X,'MAXFLOWLOC and recompile.',/,/,10X,'Number of Flow Locations Specified  : ',I5,/,10X,'Maximum number allowed (MAXFLOWLOC) : ',I5,/,/)",
};

// Messages of `error2`, by code 1..6: code 1 shows one value, the others two (1P,E16.8).
const char* const kError2Msg[] = {
    "(/,/,2X,'Error: The storage area specified must be greater than zero.',/,/,2X,'Storage Area Specified: ',1P,E16.8,/,/)",
    "(/,/,2X,'Error:',/,/,2X,'The print location specified exceeds the length of the stream.',/,/,2X,'Print Location Specified  : ',1P,E16.8,/,2X,'End of Stream             : ',1P,E16.8,/,/)",
    "(/,/,2X,'Error:',/,/,2X,'The flow locations must be entered in ascending order.',/,/,2X,'Flow Location J-1 {FLOWLOC(J-1)}  : ',1P,E16.8,/,2X,'Flow Location J   {FLOWLOC(J)}    : ',1P,E16.8,/,/)",
    "(/,/,2X,'Error:',/,/,2X,'The first flow location must be equal to the distance at',/,2X,'the upstream boundary.',/,/,2X,'First Flow Location {FLOWLOC(1)}            : ',1P,E16.8,/,2X,'Distance at the Upstream Boundary {XSTART}  : ',1P,E16.8,/,/)",
    "(/,/,2X,'Error:',/,/,2X,'The last flow location must be at (or below) the ','downstream boundary.',/,/,2X,'Last Flow Location {FLOWLOC()}       : ',1P,E16.8,/,2X,'Distance at the Downstream Boundary  : ',1P,E16.8,/,/)",
    "(/,/,2X,'Error:',/,/,2X,'For IBOUND=3, the time of the last boundary condition ',/,2X,'must be greater than or equal to the simulation end time.',/,/,2X,'Time of Last Boundary Condition {USTIME(NBOUND)} : ',1P,E16.8,/,2X,'Simulation End Time {TFINAL}                     : ',1P,E16.8,/,/)",
};

// Number of values each `error2` message shows.
const int kError2Items[] = {1, 2, 2, 2, 2, 2};

// Messages of `error3`, by code 1..5: the option value.
const char* const kError3Msg[] = {
    "(/,/,2X,'Error: The Print Option must equal 1 or 2.',/,/,2X,'Print Option specified (PRTOPT) : ',I5,/,/)",
    "(/,/,2X,'Error: The Interpolation Option must equal 0 or 1.',/,/,2X,'Interpolation Option specified (IOPT) : ',I5,/,/)",
    "(/,/,2X,'Error: The Boundary Condition Option must equal 1,',' 2 or 3.',/,/,2X,'Boundary Condition Option specified ','(IBOUND) : ',I5,/,/)",
    "(/,/,2X,'Error: The Decay Option must equal 0 or 1.',/,/,2X,'Decay Option specified (IDECAY) : ',I5,/,/)",
    "(/,/,2X,'Error: The Sorption Option must equal 0 or 1.',/,/,2X,'Sorption Option specified (ISORB) : ',I5,/,/)",
};

// Messages of the observation checks: `error4` (count), `error5` (times and distances, D16.8),
// `error6` (weight revision option).
const char* const kError4Msg[] = {
    "(/,/,2X,'Error: The number of observations exceeds the maximum.',/,/,2X,'Decrease the number of observations or increase the maximum.',/,2X,'To increase the allowable number of observations, change',/,2X,'MAXOBS and recompile.',/,/,10X,'Number of Observations Specified  : ',I5,/,10X,'Maximum number allowed (MAXOBS)   : ',I5,/,/)",
};
const char* const kError5Msg[] = {
    "(/,/,2X,'Error:',/,/,2X,'The time of the first observation must be greater than ','the simulation',/,2X,'start time plus the timestep.',/,/,2X,'Time of First Observation           : ',D16.8,/,2X,'Simulation Start Time plus Timestep : ',D16.8,/,/)",
    "(/,/,2X,'Error:',/,/,2X,'Observations must be entered in order of ascending time',/,/,2X,'Time of Observation I-1 : ',D16.8,/,2X,'Time of Observation I   : ',D16.8,/,/)",
    "(/,/,2X,'Error:',/,/,2X,'The time between successive observations must be ','greater than the timestep.',/,/,2X,'Time of Observation I-1 : ',D16.8,/,2X,'Time of Observation I   : ',D16.8,/,/)",
    "(/,/,2X,'Error:',/,/,2X,'The distance specified exceeds the length of the stream.',/,/,2X,'Distance Specified  : ',D16.8,/,2X,'End of Stream       : ',D16.8,/,/)",
};
const char* const kError6Msg[] = {
    "(/,/,2X,'Error: The Weight Revision Option must equal 0 ','or 1.',/,/,2X,'Weight Revision Option specified ','(IWEIGHT) : ',I5,/,/)",
};

// Messages of the program's own checks (`error7`: integers, `error8`: a double).
const char* const kError7Msg[] = {
    "(/,/,2X,'Error: The number of reaches must be at least 1.',/,/,10X,'Number of Reaches Specified : ',I5,/,/)",
    "(/,/,2X,'Error: Every reach must have at least one segment.',/,/,10X,'Reach Number                : ',I5,/,10X,'Number of Segments Specified: ',I5,/,/)",
    "(/,/,2X,'Error: The stream must have at least two segments in total.',/,/,10X,'Number of Segments Specified: ',I5,/,/)",
    "(/,/,2X,'Error: The number of solutes must be at least 1.',/,/,10X,'Number of Solutes Specified : ',I5,/,/)",
    "(/,/,2X,'Error: The number of print locations must not be negative.',/,/,10X,'Number of Print Locations Specified : ',I5,/,/)",
    "(/,/,2X,'Error: At least one upstream boundary condition must be given.',/,/,10X,'Number of Conditions Specified : ',I5,/,/)",
    "(/,/,2X,'Error: An unsteady flow file needs at least one flow location.',/,/,10X,'Number of Flow Locations Specified : ',I5,/,/)",
};
const char* const kError8Msg[] = {
    "(/,/,2X,'Error: The dispersion coefficient of the last reach must be',/,2X,'greater than zero (the downstream boundary divides by it).',/,/,2X,'Dispersion Coefficient Specified: ',1P,E16.8,/,/)",
    "(/,/,2X,'Error: The print location of an observed reach lies below',/,2X,'the segments simulated for its estimation.',/,/,2X,'Print Location                 : ',1P,E16.8,/,2X,'End of the Simulated Segments  : ',1P,E16.8,/,/)",
    "(/,/,2X,'Error: An observation distance lies below the segments',/,2X,'simulated for its estimation.',/,/,2X,'Distance Specified             : ',1P,E16.8,/,2X,'End of the Simulated Segments  : ',1P,E16.8,/,/)",
};
// Number of values each `error8` message shows.
const int kError8Items[] = {1, 2, 2};
const char* const kError9Msg[] = {
    "(/,/,2X,'Error: Too few print locations for the observed reaches.',/,/,2X,'In a dynamic simulation the k-th reach with observations is',/,2X,'compared with print location k.',/,/,10X,'Reach with Observations           : ',I5,/,10X,'Print Location Needed (k)         : ',I5,/,10X,'Number of Print Locations (NPRLOC) : ',I5,/,/)",
};
// Number of values each `error7` message shows.
const int kError7Items[] = {1, 2, 1, 1, 1, 1, 1};

const char* const kNotice = "  **** Fatal Input Error, See file echo.out ****";
const char* const kNoticeFmt2 = "(2X,'**** Fatal Input Error, See file echo.out ****',/,/)";

// The messages of one fatal-error routine: its name (for a faulty code), the texts by code
// 1..n, and, where the codes show different numbers of values, that number per code.
struct MessageTable {
  const char* routine;
  const char* const* text;
  int n;
  const int* nitems;  // nullptr: every code shows all the values its routine takes
};

enum Notice { NOTICE_FREE_FORM, NOTICE_FORMATTED };

// Writes one message to the screen and then to echo.out (when it is open).
void both(const char* fmt, const records::Item* items, int nitems) {
  records::Status st;
  records::Unit screen = records::stdout_unit(6);
  if (records::write_st(screen, fmt, items, nitems, &st) != 0) io_failure(st);
  records::Unit& echo_unit = ldevices.unit[LD_ECHO];
  if (echo_unit.kind != records::UNIT_CLOSED &&
      records::write_st(echo_unit, fmt, items, nitems, &st) != 0)
    io_failure(st);
}

// The one way a fatal input error is reported: the message of `code` with the first values of
// `items` on the screen and in echo.out, the fatal notice on the screen, the end of the run.  A
// code without a message is a fault of the calling check; it still ends the run as a fatal
// input error so that no check can fall through.
[[noreturn]] void report(const MessageTable& t, int code, const records::Item* items, int nitems,
                         Notice notice) {
  if (code < 1 || code > t.n) {
    std::fprintf(stderr, "kavo: %s called with unknown message code %d\n", t.routine, code);
    end_run(EXIT_INPUT);
  }
  both(t.text[code - 1], items, t.nitems != nullptr ? t.nitems[code - 1] : nitems);
  if (notice == NOTICE_FREE_FORM) {
    records::write_freeform_stdout({records::Astr(kNotice)});
  } else {
    records::Unit screen = records::stdout_unit(6);
    put(screen, kNoticeFmt2, {});
  }
  end_run(EXIT_INPUT);
}

const MessageTable kError = {"error", kErrorMsg, 6, nullptr};
const MessageTable kError2 = {"error2", kError2Msg, 6, kError2Items};
const MessageTable kError3 = {"error3", kError3Msg, 5, nullptr};
const MessageTable kError4 = {"error4", kError4Msg, 1, nullptr};
const MessageTable kError5 = {"error5", kError5Msg, 4, nullptr};
const MessageTable kError6 = {"error6", kError6Msg, 1, nullptr};
const MessageTable kError7 = {"error7", kError7Msg, 7, kError7Items};
const MessageTable kError8 = {"error8", kError8Msg, 3, kError8Items};
const MessageTable kError9 = {"error9", kError9Msg, 1, nullptr};

}  // namespace

void fill_ldevices() {
  static const int numbers[NLDEV + 1] = {0, 10, 11, 12, 13, 14, 30, 40, 31, 60, 16};
  for (int e = 0; e <= NLDEV; ++e) {
    ldevices.number[e] = numbers[e];
    if (ldevices.unit[e].kind == records::UNIT_CLOSED) {
      std::memset(&ldevices.unit[e], 0, sizeof(records::Unit));
      ldevices.unit[e].number = numbers[e];
    }
  }
}

void close_unit(int entry) {
  if (ldevices.unit[entry].kind != records::UNIT_CLOSED) records::close(ldevices.unit[entry]);
  ldevices.unit[entry].kind = records::UNIT_CLOSED;
}

void close_all_units() {
  for (int e = 1; e <= NLDEV; ++e) close_unit(e);
}

void reset_state() {
  std::memset(&kavo1, 0, sizeof kavo1);
  std::memset(&kavo2, 0, sizeof kavo2);
  std::memset(&kavod, 0, sizeof kavod);
  std::memset(&kavoest, 0, sizeof kavoest);
  std::memset(&ldevices, 0, sizeof ldevices);
}

void set_end_run_handler(EndRunHandler h) { g_end_run = h; }
bool end_run_handler_installed() { return g_end_run != nullptr; }

namespace {
bool g_warnings = true;
}  // namespace

void set_warnings_enabled(bool on) { g_warnings = on; }

void warning(const char* text) {
  if (!g_warnings) return;
  std::fprintf(stderr, "kavo: warning: %s\n", text);
  std::fflush(stderr);
}

void end_run(int status) {
  std::fflush(stdout);
  if (g_end_run != nullptr) g_end_run(status);
  std::exit(status);
}

void io_failure(const records::Status& st) {
  if (g_end_run != nullptr) {
    g_end_run(EXIT_IO);
    std::exit(EXIT_IO);
  }
  records::fatal(st);
}

void put(records::Unit& u, const char* fmt, records::Items items) {
  records::Status st;
  if (records::write_st(u, fmt, items, &st) != 0) io_failure(st);
}

void echo(const char* fmt, records::Items items) { put(ldevices.unit[LD_ECHO], fmt, items); }

void error(int code, int value, int limit) {
  const records::Item v[] = {records::I(value), records::I(limit)};
  report(kError, code, v, 2, NOTICE_FREE_FORM);
}

void error2(int code, double first, double second) {
  const records::Item v[] = {records::D(first), records::D(second)};
  report(kError2, code, v, 2, NOTICE_FORMATTED);
}

void error3(int code, int value) {
  const records::Item v[] = {records::I(value)};
  report(kError3, code, v, 1, NOTICE_FREE_FORM);
}

void error4(int code, int value, int limit) {
  const records::Item v[] = {records::I(value), records::I(limit)};
  report(kError4, code, v, 2, NOTICE_FREE_FORM);
}

void error5(int code, double first, double second) {
  const records::Item v[] = {records::D(first), records::D(second)};
  report(kError5, code, v, 2, NOTICE_FREE_FORM);
}

void error6(int code, int value) {
  const records::Item v[] = {records::I(value)};
  report(kError6, code, v, 1, NOTICE_FREE_FORM);
}

void error7(int code, int first, int second) {
  const records::Item v[] = {records::I(first), records::I(second)};
  report(kError7, code, v, 2, NOTICE_FREE_FORM);
}

void error8(int code, double first, double second) {
  const records::Item v[] = {records::D(first), records::D(second)};
  report(kError8, code, v, 2, NOTICE_FREE_FORM);
}

void fatal_input(const char* fmt, const records::Item* items, int nitems) {
  const char* const text[] = {fmt};
  const MessageTable t = {"fatal_input", text, 1, nullptr};
  report(t, 1, items, nitems, NOTICE_FREE_FORM);
}

void error9(int code, int first, int second, int third) {
  const records::Item v[] = {records::I(first), records::I(second), records::I(third)};
  report(kError9, code, v, 3, NOTICE_FREE_FORM);
}

}  // namespace kavo
