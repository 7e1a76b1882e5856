// recfmt: shows how a line is read by a format text, or how values are written by one.
//
//   recfmt write FORMAT ITEM...   ITEM is i:<integer>, d:<double> or a:<text>
//   recfmt read FORMAT KIND...    KIND is i, d or aN; the record is the first line of stdin
//
// Read and write failures end with the record layer's diagnostic and exit status 1; a wrong
// command line ends with a usage message and exit status 2.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "program_info.hpp"
#include "records.hpp"

namespace {

// One text serves three callers: the option handling in main, the -h answer on standard output,
// and the error paths on standard error.
const char* const USAGE =
    "usage: recfmt write FORMAT ITEM...\n"
    "       recfmt read FORMAT KIND...\n"
    "       recfmt --version | --help\n"
    "\n"
    "write: writes the records that FORMAT produces for the items to standard output, each\n"
    "       record ended by a line feed, exactly as a file would hold them.\n"
    "       ITEM is i:<integer> (32-bit), d:<double> (any C strtod literal, e.g. 1.5, -2e300,\n"
    "       inf, nan) or a:<text> (a string item of exactly the length of <text>).\n"
    "read:  takes the first line of standard input without its line feed, blank-padded to\n"
    "       500 columns as the model's line reader does, and reads it with FORMAT into items\n"
    "       of the given kinds: i (integer), d (double) or aN (a string of length N).\n"
    "       Prints one value per line: integers in decimal, doubles as %.17g, strings between\n"
    "       square brackets with their blanks, e.g. [AB   ].\n"
    "\n"
    "A failed read or write prints the diagnostic of the record layer on standard error and\n"
    "exits with status 1. Example: recfmt write '(1P,E13.5)' d:123.45\n";

// Exits with status 2, which keeps a bad command line apart from a failed read or write (status
// 1). Callers rely on it not returning: the loops that take arguments apart have no recovery path
// after it.
[[noreturn]] void usage_error(const char* what, const char* arg) {
  std::fprintf(stderr, "recfmt: %s: '%s'\n", what, arg);
  std::fputs(USAGE, stderr);
  std::exit(2);
}

// Accepts a string only when strtol consumes it to the end and the value fits an int; otherwise
// *out is left alone. For example, 12x stops at the x and fails, and 3000000000 fails on INT_MAX
// where long has 64 bits or on errno where it has 32.
bool parse_int(const char* s, int* out) {
  // Without this test an empty string would pass as 0, because strtol then leaves end on the
  // terminator.
  if (*s == '\0') return false;
  // strtol sets errno on overflow but does not clear it on success, so an older error would look
  // like a failure.
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
  *out = static_cast<int>(v);
  return true;
}

// Converts every argument before the first write, so a bad item ends the run with no record
// written. With no items n is 0 and the format runs on an empty list.
int do_write(int argc, char** argv) {
  const char* fmt = argv[2];
  int n = argc - 3;
  // Sized once and not grown afterwards: the items keep pointers to these elements, and a
  // reallocation would leave them dangling.
  std::vector<int> ints(static_cast<std::size_t>(n));
  std::vector<double> dbls(static_cast<std::size_t>(n));
  std::vector<records::Item> items(static_cast<std::size_t>(n));
  for (int j = 0; j < n; j++) {
    const char* arg = argv[3 + j];
    records::Item& it = items[static_cast<std::size_t>(j)];
    if (std::strncmp(arg, "i:", 2) == 0) {
      if (!parse_int(arg + 2, &ints[static_cast<std::size_t>(j)])) usage_error("not an integer item", arg);
      it = records::I(ints[static_cast<std::size_t>(j)]);
    } else if (std::strncmp(arg, "d:", 2) == 0) {
      char* end = nullptr;
      dbls[static_cast<std::size_t>(j)] = std::strtod(arg + 2, &end);
      if (arg[2] == '\0' || *end != '\0') usage_error("not a double item", arg);
      it = records::D(dbls[static_cast<std::size_t>(j)]);
    } else if (std::strncmp(arg, "a:", 2) == 0) {
      // The item points straight into argv, which outlives the write; the terminator is not
      // counted, so a: alone is a string of length 0.
      it = records::A(arg + 2, static_cast<int>(std::strlen(arg + 2)));
    } else {
      usage_error("an item is i:<integer>, d:<double> or a:<text>", arg);
    }
  }
  records::Unit out = records::stdout_unit(6);
  records::Status st;
  if (records::write_st(out, fmt, items.data(), n, &st)) records::fatal(st);
  // Buffered text may be refused only at this point, for example by a full disk, so the close
  // result decides the exit status too.
  if (records::close_st(out, &st)) records::fatal(st);
  return 0;
}

// Checks all kinds first and only then touches standard input, so a wrong kind is reported without
// waiting for a line.
int do_read(int argc, char** argv) {
  const char* fmt = argv[2];
  int n = argc - 3;
  std::vector<int> kinds(static_cast<std::size_t>(n));
  std::vector<int> lens(static_cast<std::size_t>(n));
  for (int j = 0; j < n; j++) {
    const char* arg = argv[3 + j];
    std::size_t sj = static_cast<std::size_t>(j);
    if (std::strcmp(arg, "i") == 0) {
      kinds[sj] = records::ITEM_INT;
    } else if (std::strcmp(arg, "d") == 0) {
      kinds[sj] = records::ITEM_DOUBLE;
    } else if (arg[0] == 'a' && parse_int(arg + 1, &lens[sj]) && lens[sj] > 0 &&
               lens[sj] <= 1000000 && arg[1] >= '0' && arg[1] <= '9') {
      // The digit test on arg[1] refuses forms that parse_int lets through, such as a+5.
      kinds[sj] = records::ITEM_STRING;
    } else {
      usage_error("a kind is i, d or aN with N > 0", arg);
    }
  }
  std::vector<int> ints(static_cast<std::size_t>(n), 0);
  std::vector<double> dbls(static_cast<std::size_t>(n), 0.0);
  std::vector<std::string> strs(static_cast<std::size_t>(n));
  std::vector<records::Item> items(static_cast<std::size_t>(n));
  for (int j = 0; j < n; j++) {
    std::size_t sj = static_cast<std::size_t>(j);
    if (kinds[sj] == records::ITEM_INT) {
      items[sj] = records::I(ints[sj]);
    } else if (kinds[sj] == records::ITEM_DOUBLE) {
      items[sj] = records::D(dbls[sj]);
    } else {
      // The string gets its full length before its address is taken; resizing it later could move
      // the characters away from the item.
      strs[sj].assign(static_cast<std::size_t>(lens[sj]), ' ');
      items[sj] = records::A(strs[sj].data(), lens[sj]);
    }
  }
  char line[500];
  records::Unit in = records::stdin_unit(5);
  // This is the fatal form, so empty input ends the program here with the end-of-file diagnostic.
  records::read_line(in, line, 500);
  records::Status st;
  // Nothing is printed until the whole record has been read, so a failure leaves no partial list
  // of values.
  if (records::read_internal_st(line, 500, fmt, items.data(), n, &st)) records::fatal(st);
  for (int j = 0; j < n; j++) {
    std::size_t sj = static_cast<std::size_t>(j);
    if (kinds[sj] == records::ITEM_INT) {
      std::printf("%d\n", ints[sj]);
    } else if (kinds[sj] == records::ITEM_DOUBLE) {
      // 17 significant digits identify a double exactly; 0.1 appears as 0.10000000000000001.
      std::printf("%.17g\n", dbls[sj]);
    } else {
      std::fputc('[', stdout);
      // Writes by length, so trailing blanks and any NUL characters from the record are kept.
      std::fwrite(strs[sj].data(), 1, strs[sj].size(), stdout);
      std::fputs("]\n", stdout);
    }
  }
  records::Unit out = records::stdout_unit(6);
  if (records::close_st(out, &st)) records::fatal(st);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int answered = program_info_option(argc, argv, "recfmt", USAGE);
  // A negative result means the option was not handled there. This must come before the argument
  // count test, which would reject a lone --version.
  if (answered >= 0) return answered;
  if (argc == 2 && std::strcmp(argv[1], "-h") == 0) {
    std::fputs(USAGE, stdout);
    return 0;
  }
  // Guarantees that argv[2] exists and that argc - 3 is not negative in both commands.
  if (argc < 3) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  if (std::strcmp(argv[1], "write") == 0) return do_write(argc, argv);
  if (std::strcmp(argv[1], "read") == 0) return do_read(argc, argv);
  usage_error("unknown command", argv[1]);
}
