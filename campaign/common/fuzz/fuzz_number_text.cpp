// Fuzz target of the number reader against the C library: the input, cut at its first NUL
// byte and at 300 characters, is read by every rule of the reader and by sscanf and strtod,
// and any difference in what is read (count, field end, end, or the bits of a value) aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "number_text.hpp"

static void check(bool ok, const char* what, const char* text) {
  if (ok) return;
  fprintf(stderr, "number reader differs (%s) on [%s]\n", what, text);
  abort();
}

static bool same_bits(const void* a, const void* b, size_t n) { return memcmp(a, b, n) == 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char text[301];
  size_t n = size < 300 ? size : 300;
  memcpy(text, data, n);
  text[n] = '\0';

  double want[6], got[6];
  int nwant = sscanf(text, "%lf%lf%lf%lf%lf%lf", &want[0], &want[1], &want[2], &want[3], &want[4],
                     &want[5]);
  if (nwant < 0) nwant = 0;
  int ngot = scan_doubles(text, got, 6);
  check(ngot == nwant, "count of %lf fields", text);
  for (int i = 0; i < ngot; i++) check(same_bits(&got[i], &want[i], sizeof(double)), "%lf value", text);

  double d = 0.0, dw = 0.0;
  int used = -1;
  const char* end = scan_double(text, &d);
  if (sscanf(text, "%lf%n", &dw, &used) == 1) {
    check(end != nullptr && end - text == used, "%lf field end", text);
    check(same_bits(&d, &dw, sizeof d), "%lf value", text);
  } else {
    check(end == nullptr, "%lf no number", text);
  }

  float f = 0.0f, fw = 0.0f;
  used = -1;
  const char* fend = scan_float(text, &f);
  if (sscanf(text, "%f%n", &fw, &used) == 1) {
    check(fend != nullptr && fend - text == used, "%f field end", text);
    check(same_bits(&f, &fw, sizeof f), "%f value", text);
  } else {
    check(fend == nullptr, "%f no number", text);
  }

  int k = 0, kw = 0;
  used = -1;
  const char* kend = scan_int(text, &k);
  if (sscanf(text, "%i%n", &kw, &used) == 1) {
    check(kend != nullptr && kend - text == used, "%i field end", text);
    check(k == kw, "%i value", text);
  } else {
    check(kend == nullptr, "%i no number", text);
  }

  char* send = nullptr;
  double s = strtod(text, &send);
  double r = 0.0;
  const char* rend = read_double(text, &r);
  check(rend == send, "strtod end", text);
  check(same_bits(&r, &s, sizeof r), "strtod value", text);
  return 0;
}
