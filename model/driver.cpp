// Program driver of the transport model.
//
// A run has three fixed stages on one shared state: initialisation (maininit), the estimation
// stage (reachest) and the final simulation (mainrun), followed by closing the files (closef).
// Run modes come from the input: steady-state when DT < 1e-10 hour, otherwise dynamic, with a
// reactive step when decay or sorption is on; unsteady flow when the flow interval QINT != 0.
#include "model/driver.hpp"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "model/estimation.hpp"
#include "model/input.hpp"
#include "model/input_warnings.hpp"
#include "model/run_files.hpp"
#include "model/solver.hpp"
#include "model/step_bound.hpp"

namespace kavo {

using records::A;
using records::Astr;

namespace {

void (*g_after_input)() = nullptr;

bool steady_state_run() { return std::strncmp(kavo2.RUNTYPE, "Steady-State", 12) == 0; }

// Closes the files that stay open until the end of the run: the control file, the flow file,
// echo.out, the output file of every solute and, with ISORB = 1, every sorbed file.
void closef(int nsol, int isorb) {
  close_unit(LD_CONTROL);
  close_unit(LD_FLOW);
  close_unit(LD_ECHO);
  for (int j = 1; j <= nsol; ++j) {
    close_unit(LD_OUT + j - 1);
    if (isorb == 1) close_unit(LD_SORB + j - 1);
  }
}

}  // namespace

void header_clock(int mday, int mon0, int year, int hour, int min, int sec, char date[10],
                  char time[9]) {
  static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const char* mon = (mon0 >= 0 && mon0 < 12) ? kMonths[mon0] : "???";
  int yy = year % 100;
  if (yy < 0) yy += 100;
  char d[32], t[32];
  std::snprintf(d, sizeof d, "%2d-%s-%02d", mday % 100, mon, yy);
  std::snprintf(t, sizeof t, "%02d:%02d:%02d", hour % 100, min % 100, sec % 100);
  std::memcpy(date, d, 9);
  date[9] = '\0';
  std::memcpy(time, t, 8);
  time[8] = '\0';
}

void header(const char* title) {
  openout(LD_ECHO, "echo.out", 8);
  char version[31];
  settext(version, 30, "Version: 1.0 (Dec. 2026)");
  char date[10] = "";
  char time[9] = "";
  std::time_t now = std::time(nullptr);
  std::tm local;
  if (localtime_r(&now, &local) != nullptr)
    header_clock(local.tm_mday, local.tm_mon, local.tm_year + 1900, local.tm_hour, local.tm_min,
                 local.tm_sec, date, time);
  echo("(/,/,10X,A51,/,22X,A30,/,22X,26('-'),/,/,/,10X,'Runtime Information',/,10X,19('-'),/,10X,'Date and Time :  ',A9,' ',A8)",
       {A(title, 51), A(version, 30), A(date, 9), A(time, 8)});
}

void set_after_input_hook(void (*hook)()) { g_after_input = hook; }

void maininit() {
  fill_ldevices();
  check_run_files();
  header(kTitle);
  openfile();
  init();
  input();
  if (g_after_input != nullptr) g_after_input();
  settype();
  check_final_steps();
  if (kavo1.QINT == 0.0) {
    flowinit();
  } else {
    qweights();
    qainit();
  }
  input_warnings();
  preproc();
  steady(kavod.NSEGTOT);
  starinit();
  close_unit(LD_PARAM);
  close_unit(LD_NLSQIN);
}

void mainrun() {
  const int nseg = kavod.NSEGTOT;
  if (!steady_state_run()) start_dynamic_run(nseg);
  steady(nseg);
  openfile2(kavo1.NSOL, kavod.ISORB);
  outinit();
  if (steady_state_run()) {
    outputss();
    return;
  }
  run_output_passes();
}

int model_program() {
  // Start values of the estimation group state.
  kavo1.NGRPRCH = 0;
  kavo1.NOBSRCH = 0;
  kavoest.NPAR = NPARMAX;
  maininit();
  reachest();
  mainrun();
  closef(kavo1.NSOL, kavod.ISORB);
  return EXIT_OK;
}

}  // namespace kavo
