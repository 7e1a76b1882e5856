// The standard options of every program of the toolkit.
//
// A program calls program_info_option() first. When its only argument is --version it prints
// "NAME (kavo toolkit) VERSION" on standard output; when it is --help it prints the usage text
// on standard output. Both end the program with status 0: the routine returns 0 and the caller
// returns that from main. In every other case it returns -1 and the program goes on with its
// normal arguments.
#pragma once

// Writes "NAME (kavo toolkit) VERSION\n" to standard output.
void program_info_print_version(const char* name);

// argc, argv: as main received them. name: the program's name. usage: the full usage text,
// ended by a line feed. Returns 0 when --help or --version was answered, -1 otherwise.
int program_info_option(int argc, char** argv, const char* name, const char* usage);

// The version text alone ("1.0.0").
const char* program_info_version();
