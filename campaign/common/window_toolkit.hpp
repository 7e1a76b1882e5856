// Start of the window toolkit for the windowed campaign programs.
//
// The toolkit parses options of its own (display, modules to load, debugging flags) from the
// argument vector it is handed. A campaign directory is outside text: a directory named
// "--gtk-module=/some/lib.so" would make the toolkit load and run that shared object. So the
// toolkit is handed an argument vector holding the program name only; the programs read their
// own arguments themselves, and an argument beginning with "-" is just a path to them.
//
// Locale: every category comes from the environment, so that stock buttons and dialogs speak the
// user's language; only LC_NUMERIC is "C", so that numbers are read and written with "." as
// decimal point whatever the language.
#pragma once

// Sets the locale as described above and initialises the toolkit with the argument vector
// { argv[0] } (the program's own argc, argv on input; they are not changed, and nothing but the
// program name is passed on). Returns true when the toolkit is up, false when no display could
// be opened (nothing is written; the caller reports it in its own words). A locale the
// environment names but the system does not provide leaves every category at "C".
bool start_window_toolkit(int argc, char** argv);
