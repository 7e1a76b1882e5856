// The files of a run, compared before any of them is opened for writing: no output file of the
// run may be one of its input files (control.inp, the parameter, flow, data and NLSQFIT input
// files), and no two outputs (echo.out included) may be the same file.  Names are compared as
// files, after symbolic links and relative paths are resolved (an existing file by device and
// inode, so a hard link counts as well; a file still to be created by the canonical path where
// it would be created).
//
// A conflict ends the run with one line on standard error naming both control file records and
// status EXIT_IO, before the output is opened, so nothing is emptied.
#pragma once

namespace kavo {

// Before echo.out is opened: control.inp's records 1 to 6 against control.inp and echo.out.
// Nothing is checked when control.inp cannot be read; an input file that does not exist is left
// to the missing-file message of the opening step (unless it is echo.out, which the run would
// create before opening it), and records that are missing to the read that needs them.
void check_run_files();

// Once the number of solutes and the sorption option are known: the output file names of the
// solutes (and of the sorbed concentrations when isorb == 1), records 7 onwards of
// control.inp, against every file of the run and against each other.
void check_solute_output_files(int nsol, int isorb);

}  // namespace kavo
